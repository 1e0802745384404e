#pragma once

// What only the direct evaluator's own files share: the machines that every flow reaches for
// nothing (priced 0 to and from every machine, as the machines missing from a row are) taken
// as one machine, whose sets are the largest unions of one maximal set of each of them.

#include <cstdint>
#include <vector>

#include "direct/direct_solve.h"
#include "direct/period_problem.h"

class MergedMachines {
 public:
  // Merges the free machines of `problem` whose every set meets, alone, the demand of each
  // product it holds (demand(q) <= capacityMax of the machine). sets[i] are the maximal sets of
  // machine i. With two or more of them and their unions found within `limit` sets (and a
  // proportionate number of steps): the lowest of them takes the unions as its sets and the
  // others the empty set only, in `sets`. Otherwise (also for a limit of 0) nothing changes and
  // merged() is false.
  MergedMachines(const PeriodProblem& problem, std::vector<std::vector<uint64_t>>& sets, int limit);

  bool merged() const { return first_ >= 0; }
  // How many machines are merged (0: none).
  int members() const { return merged() ? static_cast<int>(members_.size()) : 0; }
  // The machine that stands for the merged ones (-1: none).
  int first() const { return first_; }
  // What each machine brings to block 20 of a product it serves: its capacityMax, and for the
  // machine that stands for the merged ones the largest 32-bit number (each product of its sets
  // has its demand met by the merged machine that holds it).
  std::vector<int64_t> blockCapacity(const PeriodProblem& problem) const;
  // `incumbent` with the merged machines' sets joined on first(), into `out`. False when the
  // set of a merged machine is not within one of its maximal sets and its capacityMax: such an
  // incumbent is no choice of the model.
  bool joinIncumbent(const PeriodProblem& problem, const DirectChoice& incumbent,
                     DirectChoice& out);
  // The choice of the merged problem as one of the model: the set of first() split back into
  // one set per merged machine (those of the joined incumbent when it is that incumbent's).
  // Empty when the set is within no union (no choice the search gives).
  DirectChoice split(const DirectChoice& choice) const;

 private:
  int first_ = -1;
  std::vector<int> members_;                // the merged machines, ascending
  std::vector<std::vector<uint64_t>> own_;  // their own maximal sets
  std::vector<uint64_t> unions_;            // the sets of the merged machine
  std::vector<uint64_t> parts_;             // [u * members + m]: member m's set in union u
  bool joined_ = false;                     // an incumbent was joined
  uint64_t joinedUnion_ = 0;                // its union
  std::vector<uint64_t> joinedParts_;       // its members' sets
};
