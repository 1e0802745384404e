#pragma once

// What only the direct evaluator's own files share: the branch and bound over the machines'
// product sets.

#include <cstdint>
#include <string>
#include <vector>

#include "direct/direct_solve.h"
#include "direct/period_problem.h"

struct PeriodSearchOutcome {
  DirectStatus status = DirectStatus::unproven;
  std::string reason;     // for infeasible and unproven
  int64_t objective = 0;  // when optimal
  DirectChoice choice;    // when optimal: one set of `sets` per machine, of least cost
};

// Finds the choice of one set per machine of least routing cost, sets[i] being the maximal
// product sets of machine i (at least one, possibly the empty set) and blockCapacity[i] what
// machine i brings to block 20 of each product it serves. The caller has checked the data:
// sizes 1 to 64, no negative capability or transfer, totals within range, every set within its
// machine's capacities and block 12 met. Counts into `stats`.
PeriodSearchOutcome searchPeriod(const PeriodProblem& problem, const DirectSettings& settings,
                                 std::vector<std::vector<uint64_t>> sets,
                                 const std::vector<int64_t>& blockCapacity,
                                 const DirectChoice* incumbent, DirectStats& stats);
