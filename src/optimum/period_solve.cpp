#include "model/model_writer.h"
#include "optimum/optimum.h"

SolveOutcome solvePeriodOptimum(ModelTexts& texts, const PlanRow& row, int period) {
  const LayoutPlan plan(static_cast<size_t>(texts.instance().periods), row);
  const PlacementMatrix x = buildPlacementMatrix(plan);
  return solveModelFile(
      [&texts, &plan, &x, period] { return writePeriodModel(texts, plan, x, period); });
}
