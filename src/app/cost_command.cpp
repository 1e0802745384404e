#include <cstdio>

#include "app/commands.h"
#include "data/instance.h"
#include "eval/evaluate.h"
#include "io/io.h"
#include "solver/solver.h"

int costCommand(const CostOptions& options) {
  // The reader names the file and the reason of a refusal itself.
  if (readInstance(options.dataPath) != ReadStatus::ok) return 1;

  if (!options.cache) solverSetCacheEnabled(false);
  // The three models are solved at once by workers, then costed as a plan always is.
  beginSolvingAhead(options.jobs, 1);
  solvePlansAhead({options.plan});
  endSolvingAhead();
  const PlanCost cost = costPlan(options.plan);
  std::printf("%d\n", cost.total);
  std::printf("rearrangement %d\n", cost.rearrangement);
  for (int s = 0; s < kPeriods; ++s) {
    if (cost.solved[s]) {
      std::printf("period %d %d\n", s, cost.period[s]);
    } else {
      std::printf("period %d none\n", s);
    }
  }
  reportSolverStats();
  return standardOutputWritten("mlayout cost") && cost.complete ? 0 : 1;
}
