#include "direct/direct_solve.h"
#include "model/model_writer.h"
#include "optimum/optimum.h"

SolveOutcome solvePeriodOptimum(SolverSession& solver, ModelTexts& texts, const PlanRow& row,
                                int period, Evaluator evaluator) {
  if (evaluator == Evaluator::direct) {
    const DirectResult direct = solvePeriodDirect(periodProblem(texts.instance(), period, row));
    if (direct.status != DirectStatus::unproven) {
      SolveOutcome outcome;
      outcome.found = direct.status == DirectStatus::optimal;
      outcome.objective = static_cast<double>(direct.objective);
      if (!outcome.found) outcome.message = "the solve found no solution";
      return outcome;
    }
  }
  const LayoutPlan plan(static_cast<size_t>(texts.instance().periods), row);
  const PlacementMatrix x = buildPlacementMatrix(plan);
  return solveModelFile(
      solver, [&texts, &plan, &x, period] { return writePeriodModel(texts, plan, x, period); });
}
