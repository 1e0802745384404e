#include "direct/direct_solve.h"
#include "eval/milp_doubt.h"
#include "model/model_file.h"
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
  SolveOutcome outcome = solveModelFile(
      solver, [&texts, &plan, &x, period] { return writePeriodModel(texts, plan, x, period); });
  if (outcome.found || outcome.run != SolveRun::ran ||
      !milpNoSolutionInDoubt(texts.instance(), period))
    return outcome;
  // The MILP's "no solution" is in doubt here: the direct evaluator decides it exactly.
  if (evaluator == Evaluator::milp) {
    const DirectResult direct = solvePeriodDirect(periodProblem(texts.instance(), period, row));
    if (direct.status == DirectStatus::optimal) {
      outcome.found = true;
      outcome.objective = static_cast<double>(direct.objective);
      outcome.message.clear();
      return outcome;
    }
    if (direct.status == DirectStatus::infeasible) return outcome;
  }
  outcome.message +=
      " (unproven: the model has numbers above 1e6, where the MILP's tolerances are worth whole "
      "units, and the direct evaluator did not settle it)";
  return outcome;
}
