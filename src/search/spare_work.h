#pragma once

// The plans that the moves may cost next, announced as spare work with the plans they are about
// to cost (solvePlansAhead), so that free workers solve their models in time. Predicting them
// draws nothing: the random insertion move's future draws are looked at on a copy of the
// generator's state. The moves call these; nothing here calls a move.

#include <vector>

#include "plan/plan.h"
#include "search/search_context.h"

// The candidates of the `trials` trials that a random insertion move working on `periodCount`
// periods makes after the one it is at, should none of them improve: the plan stays as it is,
// and each trial draws its periods and position as the generator is going to give them. Empty
// when the generator cannot be looked at ahead.
std::vector<LayoutPlan> randomInsertionFailPath(const SearchContext& context,
                                                const LayoutPlan& plan, int periodCount,
                                                int trials);

// The candidates of the `trials` trials that a sweep insertion move makes after the one it is
// at, should none of them improve: the reference row stays, and they take the next machines of
// the order from `sweepIndex` on, found where they stand now.
std::vector<LayoutPlan> sweepInsertionFailPath(const LayoutPlan& plan,
                                               const std::vector<int>& periods,
                                               const PlanRow& machineOrder, int referencePeriod,
                                               int sweepIndex, int trials);

// What a re-sequencing stage announces: its trials (for stage 1, whose single trial becomes the
// plan, stage 2's trials with them) and, as spare work, the next stage's trials for every trial
// that may win.
struct StageGroup {
  std::vector<LayoutPlan> announced;
  std::vector<LayoutPlan> spare;
};
StageGroup stageGroup(const std::vector<LayoutPlan>& stageTrials, const LayoutPlan& entryPlan,
                      const std::vector<int>& selectedPeriods, int stage);
