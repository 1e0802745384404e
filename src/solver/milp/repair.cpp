#include "solver/milp/repair.h"

#include <cmath>
#include <utility>

#include "solver/milp/presolved_run.h"
#include "solver/milp/solution_check.h"
#include "solver/presolve/presolve.h"

namespace milp_detail {

namespace {

// Every integer point of the model has an integer objective value, its constant included.
bool hasIntegralObjective(const LpModel& model) {
  return integralObjective(model, model.objective) &&
         model.objectiveConstant == std::nearbyint(model.objectiveConstant);
}

// Repair of a solution that broke the check. GLPK takes a binary within its integrality
// tolerance of 0 or 1 as integral and a row within its feasibility tolerance (relative to the
// size of its numbers) as held, so that on a big-M row the other columns may sit up to M times
// those tolerances off what the rounded binary demands. With every binary fixed at its
// rounded value the big-M coefficients leave the rows for their right-hand sides, and the
// remaining model, solved cold, has only small numbers. Its solution is taken when it passes
// the check and is no worse than the refused one, which branch and cut found best among the
// points its tolerances let in, more than the model's own: the repaired point is then as good
// as branch and cut can tell (and for a model with large numbers the LP bound decides, see
// provenOrRounded). With integer data the check is exact, and so is its objective.
// `values` holds the refused values rounded (as the check leaves them); on success it holds
// the repaired ones and `objective` their objective value. The same repair rounds the LP
// relaxation's solution (see provenOrRounded), to reach `target` instead of the objective of
// `values`.
bool repairSolution(SolveContext& context, const LpModel& model, std::vector<double>& values,
                    double& objective, const double* target = nullptr) {
  int columns = lpColumnCount(model);
  LpModel fixed = model;
  int binaries = 0;
  for (int j = 0; j < columns; ++j) {
    if (model.kind[j] != 'B') continue;
    double value = std::fmin(std::fmax(values[j], std::fmax(model.lower[j], 0.0)),
                             std::fmin(model.upper[j], 1.0));
    fixed.lower[j] = fixed.upper[j] = std::nearbyint(value);
    ++binaries;
  }
  if (binaries == 0) return false;
  double refusedObjective = target ? *target : objectiveOf(model, values);
  PresolvedModel presolved = presolveLpModel(fixed);
  std::vector<double> reduced;
  std::vector<double> reducedValues;
  GlpkOutcome outcome = solvePresolvedFromScratch(context, presolved, fixed.objective,
                                                  fixed.maximize, reduced, reducedValues);
  if (outcome.end != GlpkEnd::optimal) return false;
  std::vector<double> repaired;
  postsolveValues(presolved, fixed.objective, fixed.maximize, reducedValues.data(), repaired);
  if (!checkLpSolution(model, repaired, objective).empty()) return false;
  double tolerance = hasIntegralObjective(model) ? 0.5 : 1e-6 * (1.0 + std::fabs(refusedObjective));
  double worse = model.maximize ? refusedObjective - objective : objective - refusedObjective;
  if (worse > tolerance) return false;
  values = std::move(repaired);
  return true;
}

// A solution that passed the check, with its objective value; `checked` (may be null)
// receives its values.
std::shared_ptr<SolveResult> solvedResult(const LpModel& model, std::vector<double>& values,
                                          double objectiveValue, std::vector<double>* checked) {
  auto result = std::make_shared<SolveResult>();
  result->mipoptStatus = 0;
  result->hasSolution = true;
  result->objective = objectiveValue;
  int columns = lpColumnCount(model);
  result->columnCount = columns;
  for (int j = 0; j < columns; ++j) {
    if (values[j] != 0.0) {
      result->nonzeroColumns.push_back(j);
      result->nonzeroValues.push_back(values[j]);
    }
  }
  result->nonzeroColumns.shrink_to_fit();
  result->nonzeroValues.shrink_to_fit();
  if (checked) *checked = std::move(values);
  return result;
}

}  // namespace

std::shared_ptr<SolveResult> noSolution(int mipoptStatus, std::string warning) {
  auto result = std::make_shared<SolveResult>();
  result->mipoptStatus = mipoptStatus;
  result->warning = std::move(warning);
  return result;
}

bool integralObjective(const LpModel& reduced, const std::vector<double>& objective) {
  for (size_t j = 0; j < objective.size(); ++j) {
    if (objective[j] == 0.0) continue;
    if (reduced.kind[j] == 'C' || objective[j] != std::nearbyint(objective[j])) return false;
  }
  return true;
}

double minimised(const LpModel& model, double objective) {
  return model.maximize ? -objective : objective;
}

double provenUpTo(const LpModel& model, double bound) {
  double margin = 1e-6 * (1.0 + std::fabs(bound));
  return hasIntegralObjective(model) ? std::ceil(bound - margin) : bound + margin;
}

double reducedObjectiveOffset(const LpModel& model, const std::vector<double>& reduced,
                              const std::vector<double>& reducedValues,
                              const std::vector<double>& values) {
  double reducedObjectiveValue = 0.0;
  for (size_t k = 0; k < reduced.size(); ++k) {
    reducedObjectiveValue += reduced[k] * reducedValues[k];
  }
  return minimised(model, objectiveOf(model, values)) - reducedObjectiveValue;
}

std::shared_ptr<SolveResult> checkedResult(SolveContext& context, const LpModel& model,
                                           const GlpkOutcome& outcome, std::vector<double>& values,
                                           bool& untrustworthy, std::vector<double>* checked) {
  untrustworthy = false;
  if (outcome.end == GlpkEnd::failed) return noSolution(1, outcome.message);
  if (outcome.end != GlpkEnd::optimal) return noSolution(0, "");
  double objectiveValue = 0.0;
  std::string failure = checkLpSolution(model, values, objectiveValue);
  if (!failure.empty()) {
    if (!repairSolution(context, model, values, objectiveValue)) {
      untrustworthy = true;
      return noSolution(0, "the solver's solution is not trustworthy: " + failure);
    }
    ++context.counters.repaired;
  }
  return solvedResult(model, values, objectiveValue, checked);
}

bool provenOrRounded(SolveContext& context, const LpModel& model, double bound,
                     std::vector<double>& lpValues, std::shared_ptr<SolveResult>& result,
                     std::vector<double>* checked) {
  if (!std::isfinite(bound)) return false;
  double provable = provenUpTo(model, bound);
  if (result->hasSolution && minimised(model, result->objective) <= provable) return true;
  if (lpValues.size() != static_cast<size_t>(lpColumnCount(model))) return false;
  double target = minimised(model, provable);
  double objectiveValue = 0.0;
  if (!repairSolution(context, model, lpValues, objectiveValue, &target)) return false;
  ++context.counters.lpRounded;
  result = solvedResult(model, lpValues, objectiveValue, checked);
  return true;
}

}  // namespace milp_detail
