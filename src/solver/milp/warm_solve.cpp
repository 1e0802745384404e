#include "solver/milp/warm_solve.h"

#include <cmath>
#include <vector>

#include "solver/glpk/kept_problem.h"
#include "solver/milp/cold_solve.h"
#include "solver/milp/presolved_run.h"
#include "solver/milp/repair.h"
#include "solver/presolve/presolve.h"

namespace milp_detail {

namespace {

// The values of the model's columns from those of the block's reduced columns.
std::vector<double> modelValues(const PresolvedModel& presolved,
                                const std::vector<double>& objective, const LpModel& model,
                                const std::vector<double>& reducedValues) {
  std::vector<double> byBlock;
  postsolveValues(presolved, objective, model.maximize, reducedValues.data(), byBlock);
  std::vector<double> values(byBlock.size());
  for (size_t j = 0; j < values.size(); ++j) {
    values[j] = byBlock[static_cast<size_t>(model.blockColumn[j])];
  }
  return values;
}

// A warm solve of a model of a built block. Returns nullptr when it must be solved cold
// instead: the node cap was reached, GLPK gave no trusted answer, or no kept problem could be
// made.
std::shared_ptr<SolveResult> solveWarm(SolveContext& context, Block& block, const LpModel& model,
                                       std::vector<double>& checked) {
  const PresolvedModel& presolved = block.presolved;
  // Rows, bounds and kinds decide these for every objective.
  if (presolved.status == PresolveStatus::infeasible) return noSolution(0, "");
  std::vector<double> objective = blockObjective(model);
  std::vector<double> reduced;
  ObjectiveFit fit = reducedObjective(presolved, objective, model.maximize, reduced);
  if (fit == ObjectiveFit::unbounded) return noSolution(0, "");
  if (fit == ObjectiveFit::notCovered) return nullptr;  // cannot be: the block covers its costs

  std::vector<double> reducedValues;
  std::vector<double> reducedLpValues;
  GlpkOutcome outcome = solvedByPresolve(GlpkEnd::optimal);
  outcome.lpBound = 0.0;  // the presolve left nothing to decide, unless below
  if (lpColumnCount(presolved.reduced) > 0 || lpRowCount(presolved.reduced) > 0) {
    if (block.kept && !keptProblemAlive(block.kept)) {
      releaseKeptProblem(block.kept);  // taken by a GLPK error since
      block.kept = nullptr;
    }
    if (!block.kept)
      block.kept = keepGlpkProblem(presolved.reduced, context.settings.memoryLimitMegabytes);
    if (!block.kept) return nullptr;
    GlpkSettings run;
    run.screenOutput = context.screenOutput;
    run.memoryLimitMegabytes = context.settings.memoryLimitMegabytes;
    run.firstFractional = true;
    run.nodeCap = context.settings.nodeCap;
    if (block.largeNumbers) {
      run.lpValues = &reducedLpValues;
      run.dualBound = true;
    }
    std::vector<double> incumbent;
    if (context.settings.incumbents &&
        cheapestEarlierSolution(block, reduced, incumbent, run.incumbentObjective)) {
      run.incumbent = &incumbent;
      run.integralObjective = integralObjective(presolved.reduced, reduced);
    }
    outcome = solveKeptProblem(block.kept, reduced.data(), run, reducedValues);
    if (outcome.end == GlpkEnd::failed) {
      releaseKeptProblem(block.kept);
      block.kept = nullptr;
    }
    if (outcome.end != GlpkEnd::optimal) return nullptr;
  }
  std::vector<double> values = modelValues(presolved, objective, model, reducedValues);
  double bound = NAN;
  std::vector<double> lpValues;
  if (block.largeNumbers) {
    bound = outcome.lpBound + reducedObjectiveOffset(model, reduced, reducedValues, values);
    if (std::isfinite(bound)) lpValues = modelValues(presolved, objective, model, reducedLpValues);
  }
  bool untrustworthy = false;
  std::shared_ptr<SolveResult> result =
      checkedResult(context, model, outcome, values, untrustworthy, &checked);
  if (untrustworthy) return nullptr;
  // A warm answer that the LP bound does not prove goes cold, where another path is tried.
  if (block.largeNumbers && !provenOrRounded(context, model, bound, lpValues, result, &checked)) {
    return nullptr;
  }
  ++context.counters.warm;
  if (outcome.provenByBound) ++context.counters.provenByBound;
  return result;
}

}  // namespace

std::shared_ptr<SolveResult> solveInBlock(SolveContext& context, BlockPool& pool,
                                          const LpModel& model, const ModelKey& key,
                                          bool& untrustworthy) {
  untrustworthy = false;
  if (!hasBlockColumnsOnly(model))
    return solvePresolvedCold(context, model, untrustworthy, nullptr);
  std::vector<double> checked;
  Block* block = pool.find(key);
  if (block) {
    if (!block->built || !coversCosts(*block, model)) buildBlock(*block, model);
    std::shared_ptr<SolveResult> result = solveWarm(context, *block, model, checked);
    if (result) {
      if (result->hasSolution) addToPool(*block, poolSolution(model, checked));
      return result;
    }
    ++context.counters.coldFallbacks;
  }
  std::shared_ptr<SolveResult> result = solvePresolvedCold(context, model, untrustworthy, &checked);
  if (!block) block = pool.add(key);
  if (result->hasSolution) addToPool(*block, poolSolution(model, checked));
  return result;
}

}  // namespace milp_detail
