#include "solver/milp/cold_solve.h"

#include <cmath>
#include <utility>

#include "solver/glpk/glpk_run.h"
#include "solver/milp/presolved_run.h"
#include "solver/milp/repair.h"
#include "solver/presolve/presolve.h"

namespace milp_detail {

namespace {

// One cold run on the presolved model: the result, whether its check failed beyond repair,
// whether the LP bound proves it (directly or by a rounding of the LP solution), the LP bound
// (minimised, NaN when unknown) and the offset of the reduced objective from the model's.
struct ColdRun {
  std::shared_ptr<SolveResult> result;
  bool untrustworthy = false;
  bool proven = false;
  double bound = NAN;
  double offset = NAN;
  std::vector<double> checked;
};

// With `provingBound` (an LP bound of the model from an earlier run) the run's answer is
// proven when it reaches that bound, and the run's own LP bound is not used: it may be that of
// a model with more rows.
ColdRun coldRun(SolveContext& context, const LpModel& model, const PresolvedModel& presolved,
                bool largeNumbers, ColdWay way, const double* provingBound = nullptr) {
  ColdRun run;
  std::vector<double> reduced;
  std::vector<double> reducedValues;
  std::vector<double> reducedLpValues;
  GlpkOutcome outcome =
      solvePresolvedFromScratch(context, presolved, model.objective, model.maximize, reduced,
                                reducedValues, largeNumbers ? &reducedLpValues : nullptr, way);
  std::vector<double> values;
  std::vector<double> lpValues;
  if (outcome.end == GlpkEnd::optimal) {
    postsolveValues(presolved, model.objective, model.maximize, reducedValues.data(), values);
    run.offset = reducedObjectiveOffset(model, reduced, reducedValues, values);
    if (largeNumbers && !provingBound) run.bound = outcome.lpBound + run.offset;
    if (std::isfinite(run.bound)) {
      postsolveValues(presolved, model.objective, model.maximize, reducedLpValues.data(), lpValues);
    }
  }
  run.result = checkedResult(context, model, outcome, values, run.untrustworthy, &run.checked);
  if (provingBound) {
    run.proven = run.result->hasSolution &&
                 minimised(model, run.result->objective) <= provenUpTo(model, *provingBound);
  } else if (largeNumbers && !run.untrustworthy) {
    run.proven = provenOrRounded(context, model, run.bound, lpValues, run.result, &run.checked);
  }
  return run;
}

// Whether `a` holds a solution better than that of `b` (or `b` none).
bool better(const LpModel& model, const SolveResult& a, const SolveResult& b) {
  return a.hasSolution &&
         (!b.hasSolution || minimised(model, a.objective) < minimised(model, b.objective));
}

// The presolved model with one more row: its reduced objective at most `cutoff`.
PresolvedModel withObjectiveCutoff(const PresolvedModel& presolved, const LpModel& model,
                                   double cutoff) {
  PresolvedModel cut = presolved;
  std::vector<double> reduced;
  if (reducedObjective(presolved, model.objective, model.maximize, reduced) != ObjectiveFit::fits) {
    return cut;
  }
  LpModel& rows = cut.reduced;
  for (size_t k = 0; k < reduced.size(); ++k) {
    if (reduced[k] == 0.0) continue;
    rows.termColumn.push_back(static_cast<int>(k));
    rows.termValue.push_back(reduced[k]);
  }
  rows.rowStart.push_back(static_cast<int>(rows.termColumn.size()));
  rows.rowSense.push_back('L');
  rows.rhs.push_back(cutoff);
  rows.rowNames.emplace_back();
  return cut;
}

}  // namespace

std::shared_ptr<SolveResult> solveAsRead(SolveContext& context, const LpModel& model,
                                         bool glpkPresolve, bool& untrustworthy,
                                         std::vector<double>* checked) {
  GlpkSettings run;
  run.presolve = glpkPresolve;
  run.screenOutput = context.screenOutput;
  run.memoryLimitMegabytes = context.settings.memoryLimitMegabytes;
  std::vector<double> values;
  GlpkOutcome outcome = solveWithGlpk(model, model.objective.data(), model.objectiveConstant,
                                      model.maximize, run, values);
  return checkedResult(context, model, outcome, values, untrustworthy, checked);
}

std::shared_ptr<SolveResult> solvePresolvedCold(SolveContext& context, const LpModel& model,
                                                bool& untrustworthy, std::vector<double>* checked) {
  ++context.counters.cold;
  PresolvedModel presolved = presolveLpModel(model);
  bool largeNumbers = hasLargeNumbers(presolved.reduced);
  ColdRun first = coldRun(context, model, presolved, largeNumbers, ColdWay::tuned);
  untrustworthy = first.untrustworthy;
  if (!largeNumbers || first.proven || first.untrustworthy || first.result->mipoptStatus != 0) {
    if (checked) *checked = std::move(first.checked);
    return first.result;
  }
  ++context.counters.secondOpinions;
  ColdRun best = std::move(first);
  if (std::isfinite(best.bound) && std::isfinite(best.offset)) {
    double bound = best.bound;
    PresolvedModel cut =
        withObjectiveCutoff(presolved, model, provenUpTo(model, bound) - best.offset);
    for (ColdWay way : {ColdWay::primal, ColdWay::glpkPresolve}) {
      ColdRun reaching = coldRun(context, model, cut, true, way, &bound);
      if (reaching.proven) {
        best = std::move(reaching);
        break;
      }
    }
  }
  if (!best.proven) {
    ColdRun primal = coldRun(context, model, presolved, true, ColdWay::primal);
    if (primal.proven || better(model, *primal.result, *best.result)) best = std::move(primal);
  }
  if (!best.proven) {
    ColdRun asRead;
    asRead.result = solveAsRead(context, model, true, asRead.untrustworthy, &asRead.checked);
    if (better(model, *asRead.result, *best.result)) best = std::move(asRead);
  }
  if (checked) *checked = std::move(best.checked);
  return best.result;
}

}  // namespace milp_detail
