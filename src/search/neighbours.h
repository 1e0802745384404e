#pragma once

// The plans that the moves build from the plan they stand on, found without evaluating
// anything or drawing from the generator: the moves cost them, and the spare-work prediction
// announces the ones the moves may cost next.

#include <vector>

#include "plan/plan.h"

// Returns a copy of `row` in which the machine at `from` stands at `to` and the other machines
// keep their order (from != to, both positions of the row).
PlanRow reinsertMachine(const PlanRow& row, int from, int to);

// The N - 1 reinsertions of position `from` in the selected rows of `plan`, by target position.
std::vector<LayoutPlan> reinsertionCandidates(const LayoutPlan& plan,
                                              const std::vector<int>& periods, int from);

// The trials of re-sequencing stage `stage` from `plan` as the stage finds it, by trial
// position: in every selected row, locations 0 to stage - 1 of the plan, the stage's new machine
// (from the entry copy: the plan holds 0 there by then) at the stage's location, exchanged with
// the machine at the trial position; locations after the stage hold 0. Unselected rows are the
// entry rows.
std::vector<LayoutPlan> stageTrialsOf(const LayoutPlan& plan, const LayoutPlan& entryPlan,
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
