#include "eval/evaluate.h"
#include "model/model_writer.h"
#include "optimum/optimum.h"

SolveOutcome solvePeriodOptimum(const PlanRow& row, int period) {
  LayoutPlan plan;
  plan.fill(row);
  const PlacementMatrix x = buildPlacementMatrix(plan);
  return solveModelFile([&plan, &x, period] { return writePeriodModel(plan, x, period); });
}
