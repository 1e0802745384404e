#pragma once

#include <vector>

#include "plan/plan.h"

// The most plans the search announces at once (solvePlansAhead), spare ones included: the five
// candidates of a trial with those of the up to five trials after it.
constexpr int kLargestPlanGroup = (kMachines - 1) * 6;

// Returns a copy of `row` in which the machine at `from` stands at `to` and the other five keep
// their order (from != to, both 0..5).
PlanRow reinsertMachine(const PlanRow& row, int from, int to);

// Draws `count` (1..3) distinct periods from the generator, in the order drawn.
std::vector<int> drawPeriods(int count);

// The operations below announce every group of plans that they are about to evaluate
// (solvePlansAhead), the plan they start or end with included, before its first evaluation.
// They return kMaxCost at once, evaluating and printing nothing more, as soon as
// an evaluation could not write its model file (modelFileFailed).

// Costs the five reinsertions of position `from` in the selected rows of `plan`; returns the
// lowest cost (kMaxCost when none is lower) and leaves its candidate in `trialBestPlan`.
// `spare`: plans that the caller may cost next, announced with the candidates as spare work.
int bestReinsertion(const LayoutPlan& plan, const std::vector<int>& periods, int from,
                    LayoutPlan& trialBestPlan, const std::vector<LayoutPlan>& spare = {});

// Local search with random positions; changes `plan` in place and returns its cost.
int randomInsertionMove(LayoutPlan& plan);

// Local search that sweeps the machines of a reference row; changes `plan` in place and
// returns its cost.
int sweepInsertionMove(LayoutPlan& plan);

// Rebuilds one to three rows position by position; changes `plan` in place and returns its
// cost.
int resequenceRows(LayoutPlan& plan);
