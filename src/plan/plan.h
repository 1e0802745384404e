#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "random/random.h"

// One period row: row[location] = machine number (0 to N - 1), N entries.
using PlanRow = std::vector<int>;
// A layout plan: plan[period][location] = machine, T rows of N. A value type; copies are deep.
using LayoutPlan = std::vector<PlanRow>;
// X[period][machine][location] = 1 when the plan puts that machine on that location.
using PlacementMatrix = std::vector<std::vector<std::vector<int>>>;

// Returns the plan with `periods` rows of `machines` zeros.
LayoutPlan zeroPlan(int machines, int periods);

// The number of machines (and locations) of a plan: the length of its rows.
inline int planMachines(const LayoutPlan& plan) {
  return plan.empty() ? 0 : static_cast<int>(plan[0].size());
}
inline int planPeriods(const LayoutPlan& plan) { return static_cast<int>(plan.size()); }

// Returns the 0-1 placement matrix of a plan (entries must be 0 to N - 1).
PlacementMatrix buildPlacementMatrix(const LayoutPlan& plan);

// Rearrangement cost between two consecutive rows: rearrangementCost[u] for every location u
// whose machine differs. The one place of this rule: the plan evaluation, the multi-period
// model's constant and the exact optimum all charge it through here.
long long transitionCost(const PlanRow& from, const PlanRow& to,
                         const std::vector<int32_t>& rearrangementCost);

// Returns a random plan of `periods` rows that are one shuffled permutation of 0..machines-1;
// draws machines - 1 or more values from `random`.
LayoutPlan makeInitialPlan(RandomGenerator& random, int machines, int periods);

// Shuffles the entries of a row in place (forward Fisher-Yates, one draw per entry after the
// first).
void shuffleRow(RandomGenerator& random, PlanRow& row);

// Returns a uniform index in 0..n-1 for 2 <= n <= 32768, rejecting the biased top values.
int drawIndex(RandomGenerator& random, int n);

// The plan listing: per period one "%hu\t" field per location and "\n", then one more "\n".
std::string planListingText(const LayoutPlan& plan);
// Writes the plan listing to `stream`.
void printPlanListing(FILE* stream, const LayoutPlan& plan);

// True when the plan has `periods` rows of `machines` entries.
bool hasPlanShape(const LayoutPlan& plan, int machines, int periods);

// True when every row of the plan is a permutation of 0..N-1, N the length of its rows.
bool isPermutationPlan(const LayoutPlan& plan);

// True when every entry of the plan is a machine number (0 to N - 1, N the length of its
// rows); rows may repeat machines, as the re-sequencing's unfinished candidates do.
bool hasMachineNumbersOnly(const LayoutPlan& plan);

// "three-period" and the like: the adjective of a model of all `periods` periods of a plan.
std::string periodsAdjective(int periods);
