/*
 * Solves one row's period model by filling a whole plan with that row.
 */
#include "eval/period_solver.h"
#include "model/model_file.h"
#include "optimum/optimum.h"

SolveOutcome solvePeriodOptimum(PeriodSolver& solver, const Instance& data, const PlanRow& row,
                                int period) {
  const LayoutPlan plan(static_cast<size_t>(data.periods), row);
  PeriodAnswer answer = solver.solve(PeriodModel{plan, period});
  if (!answer.decided) {
    // An undecided answer is marked notRead, with a message callers can report.
    answer.outcome.run = SolveRun::notRead;
    answer.outcome.message = "the solver left the model open";
  }
  return answer.outcome;
}
