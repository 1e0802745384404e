#pragma once

// The plans that the moves may cost next, announced as spare work with the plans they are about
// to cost (solvePlansAhead), so that free workers solve their models in time. Predicting them
// draws nothing: the random insertion move's future draws are looked at on a copy of the
// generator's state.

#include <vector>

#include "plan/plan.h"
#include "search/search_context.h"

// The N - 1 reinsertions of position `from` in the selected rows of `plan`, by target position.
std::vector<LayoutPlan> reinsertionCandidates(const LayoutPlan& plan,
                                              const std::vector<int>& periods, int from);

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
                                               const PlanRow& machineOrder,
                                               int referencePeriod, int sweepIndex, int trials);

// The trials of re-sequencing stage `stage` from `plan` as the stage finds it, by trial
// position: in every selected row, locations 0 to stage - 1 of the plan, the stage's new machine
// (from the entry copy: the plan holds 0 there by then) at the stage's location, exchanged with
// the machine at the trial position; locations after the stage hold 0. Unselected rows are the
// entry rows.
std::vector<LayoutPlan> stageTrialsOf(const LayoutPlan& plan, const LayoutPlan& entryPlan,
                                      const std::vector<int>& selectedPeriods, int stage);

// What a re-sequencing stage announces: its trials (for stage 1, whose single trial becomes the
// plan, stage 2's trials with them) and, as spare work, the next stage's trials for every trial
// that may win.
struct StageGroup {
  std::vector<LayoutPlan> announced;
  std::vector<LayoutPlan> spare;
};
StageGroup stageGroup(const std::vector<LayoutPlan>& stageTrials, const LayoutPlan& entryPlan,
                      const std::vector<int>& selectedPeriods, int stage);

// Draws `count` distinct periods of `periods` with `draw`, the generator or a preview of it: one
// period a single draw; two a pair drawn again whole while equal; more, each later period drawn
// again while it is one taken already.
template <typename Draw>
std::vector<int> drawPeriodsWith(int count, int periods, Draw draw) {
  const auto drawPeriod = [&draw, periods] { return draw() % periods; };
  std::vector<int> selected;
  if (count <= 0) return selected;
  if (count == 1) {
    selected.push_back(drawPeriod());
    return selected;
  }
  if (count == 2) {
    // An equal pair is thrown away whole: both periods are drawn again, first one first.
    int first = 0;
    int second = 0;
    do {
      first = drawPeriod();
      second = drawPeriod();
    } while (first == second);
    selected.push_back(first);
    selected.push_back(second);
    return selected;
  }
  // Each later draw is repeated while it hits a period already taken.
  std::vector<bool> taken(static_cast<size_t>(periods), false);
  for (int n = 0; n < count; ++n) {
    int period = drawPeriod();
    while (taken[static_cast<size_t>(period)]) period = drawPeriod();
    taken[static_cast<size_t>(period)] = true;
    selected.push_back(period);
  }
  return selected;
}
