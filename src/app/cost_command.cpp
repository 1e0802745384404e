#include <cstdio>

#include "app/commands.h"
#include "eval/evaluation.h"
#include "io/io.h"

int costCommand(const CostOptions& options, const Instance& instance) {
  // One plan: every period's model is written and solved (or answered by the workers' answers
  // for those bytes), and "model.lp" is left holding the last period's.
  Evaluation evaluation(instance, EvaluationSettings{options.cache, false});
  // The period models are solved at once by workers, then costed as a plan always is.
  evaluation.beginSolvingAhead(options.jobs, 1);
  evaluation.solvePlansAhead({options.plan}, {});
  evaluation.endSolvingAhead();
  const PlanCost cost = evaluation.costPlan(options.plan);
  std::printf("%d\n", cost.total);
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
