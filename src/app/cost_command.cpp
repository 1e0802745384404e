#include <cstdio>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/solver_stats.h"
#include "eval/evaluation.h"
#include "io/io.h"
#include "plan/cost_bound.h"

namespace {

// "0", "0 and 2", "0, 1 and 2".
std::string periodList(const std::vector<int>& periods) {
  std::string text;
  for (size_t n = 0; n < periods.size(); ++n) {
    if (n > 0) text += n + 1 == periods.size() ? " and " : ", ";
    text += std::to_string(periods[n]);
  }
  return text;
}

}  // namespace

int costCommand(const CostOptions& options, const Instance& instance) {
  std::string why;
  if (!options.evaluator.withinReach(instance, why)) {
    reportError("mlayout cost: %s: use --evaluator %s", why.c_str(), Evaluator::checking().name());
    return 1;
  }
  // The data bounds every permutation plan within 32 bits; a plan whose rows repeat machines
  // may pass them, and then has no exact cost to give.
  const std::string refusal = planCostRefusal(instance, options.plan, "mlayout cost");
  if (!refusal.empty()) {
    reportError("%s", refusal.c_str());
    return 1;
  }
  // A row with a repeated machine is costed as the search costs its unfinished trials, but it
  // is no layout: its cost may lie below any layout's.
  std::vector<int> notLayouts;
  for (int s = 0; s < instance.periods; ++s)
    if (!isPermutationPlan({options.plan[static_cast<size_t>(s)]})) notLayouts.push_back(s);
  if (!notLayouts.empty())
    reportError(
        "mlayout cost: warning: %s %s %s of the machines: the cost is not that of a "
        "layout",
        notLayouts.size() == 1 ? "the row of period" : "the rows of periods",
        periodList(notLayouts).c_str(),
        notLayouts.size() == 1 ? "is not a permutation" : "are not permutations");

  // One plan: every period's model is written and solved (or answered by the workers' answers
  // for those bytes), and "model.lp" is left holding the last period's.
  EvaluationSettings settings = onePlanSettings(options.evaluator);
  settings.cache = options.cache;
  settings.workerTaskLimit = workerTaskLimitFromEnvironment();
  Evaluation evaluation(instance, settings);
  // The period models are solved at once by workers, then costed as a plan always is.
  evaluation.beginSolvingAhead(options.jobs, 1);
  evaluation.solvePlansAhead({options.plan}, {});
  evaluation.endSolvingAhead();
  const PlanCost cost = evaluation.costPlan(options.plan);
  if (cost.complete) {
    std::printf("%d\n", cost.total);
  } else {
    std::printf("none\n");
  }
  std::printf("rearrangement %d\n", cost.rearrangement);
  for (int s = 0; s < instance.periods; ++s) {
    if (cost.solved[static_cast<size_t>(s)]) {
      std::printf("period %d %d\n", s, cost.period[static_cast<size_t>(s)]);
    } else {
      std::printf("period %d none\n", s);
    }
  }
  reportSolverStats(evaluation);
  return standardOutputWritten("mlayout cost") && cost.complete ? 0 : 1;
}
