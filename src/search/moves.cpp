#include "search/moves.h"

#include <algorithm>
#include <utility>

#include "data/constants.h"
#include "search/forced_assignment.h"
#include "search/neighbours.h"
#include "search/spare_work.h"

namespace {

// Takes a trial's best plan when it is strictly cheaper than the current one; otherwise counts
// a failure. Returns true while the call goes on.
bool acceptTrial(const SearchContext& context, int trialBestCost, const LayoutPlan& trialBestPlan,
                 LayoutPlan& plan, int& currentCost, int& failures) {
  // A trial cheaper than the current plan always wrote trialBestPlan itself.
  if (trialBestCost < currentCost) {
    currentCost = trialBestCost;
    plan = trialBestPlan;
  } else {
    ++failures;
  }
  return failures < context.settings.moveFailures;
}

bool stopped(const SearchContext& context) { return context.evaluation.state.stopped(); }

// The number of periods a move works on: one up to all of them.
int drawPeriodCount(SearchContext& context) {
  return context.random.next() % context.instance.periods + 1;
}

}  // namespace

bool lazyMoves(const SearchContext& context) {
  // Where every product has one machine a period solve has nothing to branch on and costs no
  // more than the bounds that would save it (nug20: 1.1 of the CPU time with them).
  return context.settings.lazy != 0 &&
         context.instance.machines * context.instance.products >= kLazyMovesLeastSize &&
         !ForcedAssignment::of(context.instance);
}

std::vector<int> drawPeriods(SearchContext& context, int count) {
  return drawPeriodsWith(count, context.instance.periods,
                         [&context] { return context.random.next(); });
}

int bestReinsertion(SearchContext& context, const LayoutPlan& plan, const std::vector<int>& periods,
                    int from, LayoutPlan& trialBestPlan, const std::vector<LayoutPlan>& spare,
                    int useless) {
  const bool lazy = lazyMoves(context);
  const std::vector<LayoutPlan> candidates = reinsertionCandidates(plan, periods, from);
  // The candidates are known before the first is costed: their models are solved at once.
  context.evaluation.solvePlansAhead(candidates, spare);
  int trialBestCost = kMaxCost;
  for (const LayoutPlan& candidate : candidates) {
    // Only a candidate cheaper than the best so far and than `useless` counts.
    const int cost =
        lazy ? context.evaluation.evaluatePlanBelow(candidate, std::min(trialBestCost, useless))
             : context.evaluation.evaluatePlan(candidate);
    if (stopped(context)) return kMaxCost;
    // Strictly lower only: among equal costs the lowest `to` stays.
    if (cost < trialBestCost) {
      trialBestCost = cost;
      trialBestPlan = candidate;
    }
  }
  return trialBestCost;
}

int randomInsertionMove(SearchContext& context, LayoutPlan& plan) {
  context.evaluation.solvePlansAhead({plan}, {});
  int currentCost = context.evaluation.evaluatePlan(plan);
  if (stopped(context)) return kMaxCost;
  const int periodCount = drawPeriodCount(context);
  if (context.console.showsDetail()) context.console.print("num_of_sel_period= %d\n", periodCount);

  LayoutPlan trialBestPlan = zeroPlan(planMachines(plan), planPeriods(plan));
  int failures = 0;
  bool goOn = true;
  while (goOn) {
    // Periods first, then the position: the order of draws fixes the search for a seed.
    const std::vector<int> periods = drawPeriods(context, periodCount);
    const int from = context.random.next() % context.instance.machines;
    const int trialBestCost = bestReinsertion(
        context, plan, periods, from, trialBestPlan,
        randomInsertionFailPath(context, plan, periodCount,
                                spareTrials(context.settings.moveFailures - failures - 1)),
        currentCost);
    if (stopped(context)) return kMaxCost;
    goOn = acceptTrial(context, trialBestCost, trialBestPlan, plan, currentCost, failures);
  }
  return currentCost;
}

int sweepInsertionMove(SearchContext& context, LayoutPlan& plan) {
  context.evaluation.solvePlansAhead({plan}, {});
  int currentCost = context.evaluation.evaluatePlan(plan);
  if (stopped(context)) return kMaxCost;
  const int periodCount = drawPeriodCount(context);
  if (context.console.showsDetail()) context.console.print("num_sel_period= %d\n", periodCount);

  const std::vector<int> periods = drawPeriods(context, periodCount);
  const int referencePeriod =
      periodCount == 1 ? periods[0] : context.random.next() % context.instance.periods;
  const PlanRow machineOrder = plan[static_cast<size_t>(referencePeriod)];
  const int machines = static_cast<int>(machineOrder.size());

  LayoutPlan trialBestPlan = zeroPlan(machines, planPeriods(plan));
  int sweepIndex = 0;
  int failures = 0;
  bool goOn = true;
  while (goOn) {
    // The sweep follows machines, not positions. Accepted trials only reorder the reference
    // row, so the machine taken from the order is always found in it.
    const PlanRow& referenceRow = plan[static_cast<size_t>(referencePeriod)];
    const int machine = machineOrder[static_cast<size_t>(sweepIndex)];
    const int from = static_cast<int>(std::find(referenceRow.begin(), referenceRow.end(), machine) -
                                      referenceRow.begin());
    sweepIndex = (sweepIndex + 1) % machines;

    const int trialBestCost = bestReinsertion(
        context, plan, periods, from, trialBestPlan,
        sweepInsertionFailPath(plan, periods, machineOrder, referencePeriod, sweepIndex,
                               spareTrials(context.settings.moveFailures - failures - 1)),
        currentCost);
    if (stopped(context)) return kMaxCost;
    goOn = acceptTrial(context, trialBestCost, trialBestPlan, plan, currentCost, failures);
  }
  return currentCost;
}

int resequenceRows(SearchContext& context, LayoutPlan& plan) {
  const int periodCount = drawPeriodCount(context);
  if (context.console.showsDetail()) context.console.print("nbr_sel_period= %d\n", periodCount);
  const std::vector<int> selectedPeriods = drawPeriods(context, periodCount);

  const LayoutPlan entryPlan = plan;
  const int machines = planMachines(plan);
  LayoutPlan stageBestPlan = zeroPlan(machines, planPeriods(plan));
  for (int stage = 1; stage < machines; ++stage) {
    // The plan changes only after the stage: all its trials are known before the first is
    // costed, and their models are solved at once.
    const std::vector<LayoutPlan> stageTrials =
        stageTrialsOf(plan, entryPlan, selectedPeriods, stage);
    const StageGroup group = stageGroup(stageTrials, entryPlan, selectedPeriods, stage);
    context.evaluation.solvePlansAhead(group.announced, group.spare);

    int stageBestCost = kMaxCost;
    const bool lazy = lazyMoves(context);
    for (int trial = 0; trial < stage; ++trial) {
      // After the first, a trial counts only when it is cheaper than the stage's best so far.
      const LayoutPlan& trialPlan = stageTrials[static_cast<size_t>(trial)];
      const int cost = lazy && trial > 0
                           ? context.evaluation.evaluatePlanBelow(trialPlan, stageBestCost)
                           : context.evaluation.evaluatePlan(trialPlan);
      if (stopped(context)) return kMaxCost;
      // Ties go to the earliest trial. The first trial is the stage's best to begin with, so
      // a stage in which every trial costs kMaxCost still hands on a reordering of its rows.
      if (trial == 0 || cost < stageBestCost) {
        stageBestCost = cost;
        stageBestPlan = stageTrials[static_cast<size_t>(trial)];
      }
    }
    // The stage's winner replaces the plan even when it costs more than the plan did.
    plan = stageBestPlan;
  }
  context.evaluation.solvePlansAhead({plan}, {});
  return context.evaluation.evaluatePlan(plan);
}
