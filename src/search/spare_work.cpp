/*
 * Predicts plans that a search may need costed soon, without evaluating them. Two functions list
 * the candidates of coming insertion trials as long as the plan stays unchanged; the third follows
 * a re-sequencing stage into the next ones. The plans come from the same builders in neighbours.h
 * throughout.
 */
#include "search/spare_work.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "search/neighbours.h"

// Yields trials x (machines - 1) plans, 30 for 6 trials on 6 machines, and repeats are kept.
// `periodCount` must not exceed the instance's periods, or the redraws for distinct ones would
// never end.
std::vector<LayoutPlan> randomInsertionFailPath(const SearchContext& context,
                                                const LayoutPlan& plan, int periodCount,
                                                int trials) {
  std::vector<LayoutPlan> spare;
  std::optional<uint32_t> preview = context.random.preview();
  if (!preview) return spare;
  const auto draw = [&preview] { return nextRandomFrom(*preview); };
  for (int trial = 0; trial < trials; ++trial) {
    // Periods are drawn before the position, and the draws run on from trial to trial; another
    // order would predict other candidates.
    const std::vector<int> periods = drawPeriodsWith(periodCount, context.instance.periods, draw);
    const int from = draw() % context.instance.machines;
    for (LayoutPlan& candidate : reinsertionCandidates(plan, periods, from))
      spare.push_back(std::move(candidate));
  }
  return spare;
}

std::vector<LayoutPlan> sweepInsertionFailPath(const LayoutPlan& plan,
                                               const std::vector<int>& periods,
                                               const PlanRow& machineOrder, int referencePeriod,
                                               int sweepIndex, int trials) {
  std::vector<LayoutPlan> spare;
  const PlanRow& referenceRow = plan[static_cast<size_t>(referencePeriod)];
  const size_t machines = machineOrder.size();
  for (int later = 0; later < trials; ++later) {
    // Wraps round the order: with 5 machines, sweep index 3 and 4 trials, the entries taken are 3,
    // 4, 0 and 1.
    const int machine = machineOrder[(static_cast<size_t>(sweepIndex) + later) % machines];
    // The position is looked up in the reference row alone and used in every selected period. The
    // machine must stand in that row, or `from` would be the row's size, which is no position.
    const int from = static_cast<int>(std::find(referenceRow.begin(), referenceRow.end(), machine) -
                                      referenceRow.begin());
    for (LayoutPlan& candidate : reinsertionCandidates(plan, periods, from))
      spare.push_back(std::move(candidate));
  }
  return spare;
}

StageGroup stageGroup(const std::vector<LayoutPlan>& stageTrials, const LayoutPlan& entryPlan,
                      const std::vector<int>& selectedPeriods, int stage) {
  const int machines = planMachines(entryPlan);
  StageGroup group;
  group.announced = stageTrials;
  // Stage 1 has a single trial, which becomes the plan: the trials of stage 2 are known then
  // too and are announced with it.
  if (stage == 1 && machines > 2)
    for (LayoutPlan& next : stageTrialsOf(stageTrials[0], entryPlan, selectedPeriods, 2))
      group.announced.push_back(std::move(next));
  // The trials of this stage are the last `lastAnnounced` entries of `announced`, which is where
  // the loop below starts. From stage 1 with 4 machines, 1 + 2 plans are announced and the last 2
  // give 3 trials each, so 6 are spare.
  const int lastAnnounced = stage == 1 && machines > 2 ? 2 : stage;
  // Whichever trial of the last stage announced wins, the next stage's trials start from it.
  if (lastAnnounced + 1 < machines)
    for (size_t k = group.announced.size() - static_cast<size_t>(lastAnnounced);
         k < group.announced.size(); ++k)
      for (LayoutPlan& next :
           stageTrialsOf(group.announced[k], entryPlan, selectedPeriods, lastAnnounced + 1))
        group.spare.push_back(std::move(next));
  return group;
}
