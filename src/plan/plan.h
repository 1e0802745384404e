#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "data/constants.h"

// One period row: row[location] = machine number (0 to 5).
using PlanRow = std::array<int, kMachines>;
// A layout plan: plan[period][location] = machine. A value type; copies are deep.
using LayoutPlan = std::array<PlanRow, kPeriods>;
// X[period][machine][location] = 1 when the plan puts that machine on that location.
using PlacementMatrix = std::array<std::array<std::array<int, kMachines>, kMachines>, kPeriods>;

// Returns the plan with three rows of six zeros.
LayoutPlan zeroPlan();

// Returns the 0-1 placement matrix of a plan (entries must be 0 to 5).
PlacementMatrix buildPlacementMatrix(const LayoutPlan& plan);

// Rearrangement cost between two consecutive rows: rearrangementCost[u] for every location u
// whose machine differs. The one place of this rule: the plan evaluation, the three-period
// model's constant and the exact optimum all charge it through here.
long long transitionCost(const PlanRow& from, const PlanRow& to,
                         const int32_t (&rearrangementCost)[kMachines]);

// Returns a random plan whose three rows are one shuffled permutation of 0..5; draws 5 or more
// values from the program's generator.
LayoutPlan makeInitialPlan();

// Shuffles the six entries of a row in place (forward Fisher-Yates, five draws).
void shuffleRow(PlanRow& row);

// Returns a uniform index in 0..n-1 for 2 <= n <= 6, rejecting the biased top values.
int drawIndex(int n);

// Writes the plan listing: per period six "%hu\t" fields and "\n", then one more "\n".
void printPlanListing(FILE* stream, const LayoutPlan& plan);

// True when every row of the plan is a permutation of 0..5.
bool isPermutationPlan(const LayoutPlan& plan);
