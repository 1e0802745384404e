#include "solver/milp/presolved_run.h"

#include <cmath>

namespace milp_detail {

namespace {

// Branching on the first fractional column is cheap per node and, on the presolved models of
// this program, needs fewer nodes than GLPK's default; a search that takes it too far is
// abandoned after this many nodes (cold) or the warm node cap.
constexpr int kColdFirstFractionalNodes = 1000;

// A bound, right-hand side or coefficient above this size makes GLPK's relative tolerances
// (near 1e-7) worth whole units in the model GLPK solves: branch and cut may take a broken
// point as feasible (see repairSolution) or a subtree that holds the optimum as empty. An
// answer for such a model is taken as optimal only when the LP relaxation proves it.
constexpr double kLargeNumber = 1e6;

}  // namespace

bool hasLargeNumbers(const LpModel& model) {
  for (int j = 0; j < lpColumnCount(model); ++j) {
    for (double bound : {model.lower[j], model.upper[j]}) {
      if (std::isfinite(bound) && std::fabs(bound) > kLargeNumber) return true;
    }
  }
  for (double rhs : model.rhs) {
    if (std::fabs(rhs) > kLargeNumber) return true;
  }
  for (double coefficient : model.termValue) {
    if (std::fabs(coefficient) > kLargeNumber) return true;
  }
  return false;
}

GlpkOutcome solvedByPresolve(GlpkEnd end) {
  GlpkOutcome outcome;
  outcome.end = end;
  return outcome;
}

GlpkOutcome solvePresolvedFromScratch(SolveContext& context, const PresolvedModel& presolved,
                                      const std::vector<double>& objective, bool maximize,
                                      std::vector<double>& reduced,
                                      std::vector<double>& reducedValues,
                                      std::vector<double>* lpValues, ColdWay way) {
  if (presolved.status == PresolveStatus::infeasible) return solvedByPresolve(GlpkEnd::noSolution);
  if (reducedObjective(presolved, objective, maximize, reduced) != ObjectiveFit::fits) {
    return solvedByPresolve(GlpkEnd::noSolution);  // unbounded (a model's own presolve covers it)
  }
  if (lpColumnCount(presolved.reduced) == 0 && lpRowCount(presolved.reduced) == 0) {
    reducedValues.clear();
    if (lpValues) lpValues->clear();
    GlpkOutcome outcome = solvedByPresolve(GlpkEnd::optimal);  // nothing left to decide
    outcome.lpBound = 0.0;
    return outcome;
  }
  GlpkSettings run;
  run.screenOutput = context.screenOutput;
  run.memoryLimitMegabytes = context.settings.memoryLimitMegabytes;
  run.lpValues = lpValues;
  run.dualBound = hasLargeNumbers(presolved.reduced);
  if ((context.settings.tunedCold && way == ColdWay::tuned) || way == ColdWay::primal) {
    run.presolve = false;
    run.dualSimplex = way == ColdWay::tuned;
    run.firstFractional = true;
    run.nodeCap = kColdFirstFractionalNodes;
    GlpkOutcome outcome =
        solveWithGlpk(presolved.reduced, reduced.data(), 0.0, false, run, reducedValues);
    if (outcome.end == GlpkEnd::optimal || outcome.end == GlpkEnd::noSolution) return outcome;
    if (outcome.end == GlpkEnd::failed) run.dualSimplex = false;
    run.firstFractional = false;
    run.nodeCap = 0;
  }
  return solveWithGlpk(presolved.reduced, reduced.data(), 0.0, false, run, reducedValues);
}

}  // namespace milp_detail
