/*
 * Builds the plans that the moves may cost next, as complete copies, and leaves the plan it is
 * given unchanged. Both insertion predictions fix the selected periods and a source position for
 * each future trial, then expand it through reinsertionCandidates, so their results lie trial
 * after trial. Re-sequencing works by stages instead: stageTrialsOf builds the trials of one
 * stage, and stageGroup chains it to reach the stage after the last one announced.
 */
#include "search/spare_work.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "search/moves.h"

// Targets ascend with `from` left out, so with 4 machines and from = 1 the candidates are for
// positions 0, 2 and 3. Rows of periods not selected stay as copied from `plan`.
std::vector<LayoutPlan> reinsertionCandidates(const LayoutPlan& plan,
                                              const std::vector<int>& periods, int from) {
  const int machines = planMachines(plan);
  std::vector<LayoutPlan> candidates;
  candidates.reserve(static_cast<size_t>(machines - 1));
  for (int to = 0; to < machines; ++to) {
    if (to == from) continue;
    LayoutPlan candidate = plan;
    for (int period : periods) {
      const size_t s = static_cast<size_t>(period);
      candidate[s] = reinsertMachine(plan[s], from, to);
    }
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

std::vector<LayoutPlan> randomInsertionFailPath(const SearchContext& context,
                                                const LayoutPlan& plan, int periodCount,
                                                int trials) {
  std::vector<LayoutPlan> spare;
  std::optional<uint32_t> preview = context.random.preview();
  if (!preview) return spare;
  // Holds the previewed state by reference: drawPeriodsWith takes `draw` by value, yet its draws
  // still advance the state that the position draw and the next trial go on from.
  const auto draw = [&preview] { return nextRandomFrom(*preview); };
  for (int trial = 0; trial < trials; ++trial) {
    const std::vector<int> periods =
        drawPeriodsWith(periodCount, context.instance.periods, draw);
    // Drawn after the periods: all draws share one sequence, so another order would predict other
    // trials.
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
    // Wraps round the order: with 5 machines, sweepIndex 4 and 3 trials, the entries 4, 0 and 1
    // are taken.
    const int machine = machineOrder[(static_cast<size_t>(sweepIndex) + later) % machines];
    // A position in the reference row, then used in every selected row, where another machine may
    // stand at it.
    const int from = static_cast<int>(
        std::find(referenceRow.begin(), referenceRow.end(), machine) - referenceRow.begin());
    for (LayoutPlan& candidate : reinsertionCandidates(plan, periods, from))
      spare.push_back(std::move(candidate));
  }
  return spare;
}

// For stage 2, a plan row 3 1 0 0 and an entry row 1 3 2 4 give 3 1 2 0 before the exchange, then
// 2 1 3 0 for trial 0 and 3 2 1 0 for trial 1. `stage` must be below the number of machines.
std::vector<LayoutPlan> stageTrialsOf(const LayoutPlan& plan, const LayoutPlan& entryPlan,
                                      const std::vector<int>& selectedPeriods, int stage) {
  std::vector<LayoutPlan> trials;
  trials.reserve(static_cast<size_t>(stage));
  const size_t machines = static_cast<size_t>(planMachines(plan));
  for (int trial = 0; trial < stage; ++trial) {
    LayoutPlan candidatePlan = entryPlan;
    for (int period : selectedPeriods) {
      const size_t s = static_cast<size_t>(period);
      PlanRow work(machines, 0);
      for (int u = 0; u < stage; ++u) work[static_cast<size_t>(u)] = plan[s][static_cast<size_t>(u)];
      work[static_cast<size_t>(stage)] = entryPlan[s][static_cast<size_t>(stage)];
      std::swap(work[static_cast<size_t>(stage)], work[static_cast<size_t>(trial)]);
      candidatePlan[s] = std::move(work);
    }
    trials.push_back(std::move(candidatePlan));
  }
  return trials;
}

// `stageTrials` must be the trials of `stage`, in number equal to it. With 4 machines, stage 1
// announces 1 + 2 plans and has 2 * 3 spare ones; stage 3 is the last and has none.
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
