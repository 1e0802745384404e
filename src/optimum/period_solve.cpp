#include <cmath>

#include "eval/evaluate.h"
#include "model/model_writer.h"
#include "optimum/optimum.h"
#include "solver/solver.h"

const char* periodSolveStatusText(PeriodSolveStatus status) {
  switch (status) {
    case PeriodSolveStatus::ok: return "solved";
    case PeriodSolveStatus::noEnvironment: return "no solver environment could be opened";
    case PeriodSolveStatus::modelNotWritten: return "model.lp could not be written";
    case PeriodSolveStatus::notRead: return "the solver could not read model.lp";
    case PeriodSolveStatus::solveFailed: return "the optimisation could not run";
    case PeriodSolveStatus::noSolution: return "the model has no solution";
  }
  return "unknown status";
}

PeriodSolveStatus solvePeriodOptimum(const PlanRow& row, int period, int32_t& value) {
  LayoutPlan plan;
  plan.fill(row);
  const PlacementMatrix x = buildPlacementMatrix(plan);

  // The calls of a plan evaluation, in its order: environment, model file, parameters,
  // problem, read, optimise, objective, release.
  int status = 0;
  CPXENVptr env = CPXopenCPLEX(&status);
  if (env == nullptr) return PeriodSolveStatus::noEnvironment;
  if (!writePeriodModel(plan, x, period, kModelFileName)) {
    CPXcloseCPLEX(&env);
    return PeriodSolveStatus::modelNotWritten;
  }
  CPXsetintparam(env, CPX_PARAM_SCRIND, 0);
  CPXsetintparam(env, CPX_PARAM_THREADS, 0);
  CPXsetintparam(env, CPX_PARAM_PREIND, 1);
  CPXLPptr lp = CPXcreateprob(env, &status, kModelFileName);
  if (lp == nullptr) {
    CPXcloseCPLEX(&env);
    return PeriodSolveStatus::noEnvironment;
  }

  PeriodSolveStatus result = PeriodSolveStatus::ok;
  double objective = 0.0;
  if (CPXreadcopyprob(env, lp, kModelFileName, nullptr) != 0) {
    result = PeriodSolveStatus::notRead;
  } else if (CPXmipopt(env, lp) != 0) {
    result = PeriodSolveStatus::solveFailed;
  } else if (CPXgetobjval(env, lp, &objective) != 0 || !std::isfinite(objective)) {
    result = PeriodSolveStatus::noSolution;
  }
  CPXfreeprob(env, &lp);
  CPXcloseCPLEX(&env);
  // Turned into a cost exactly as the evaluation does.
  if (result == PeriodSolveStatus::ok) value = truncateObjective(objective);
  return result;
}
