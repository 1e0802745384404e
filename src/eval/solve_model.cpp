#include "eval/solve_model.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "data/constants.h"
#include "io/io.h"
#include "solver/solver.h"

namespace {

// Why a solve gave no objective value, one sentence per reason.
std::string reasonText(SolveRun run, int status, const char* path = kModelFileName) {
  switch (run) {
    case SolveRun::ran:
      return "the solve found no solution";
    case SolveRun::noEnvironment:
      return "no solver environment (status " + std::to_string(status) + ")";
    case SolveRun::modelNotWritten:
      return std::string(path) + " could not be written";
    case SolveRun::noProblem:
      return "no solver problem could be created";
    case SolveRun::notRead:
      return "the model could not be read";
    case SolveRun::optimisationFailed:
      return "the optimisation failed";
  }
  return "unknown reason";
}

SolveOutcome stoppedAt(SolveRun run, int status = 0, const char* path = kModelFileName) {
  SolveOutcome result;
  result.run = run;
  result.message = reasonText(run, status, path);
  return result;
}

}  // namespace

int truncateObjective(double objective) {
  if (std::isnan(objective)) return kMaxCost;
  const double truncated = std::trunc(objective);
  if (truncated >= static_cast<double>(kMaxCost)) return kMaxCost;
  if (truncated <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int>(truncated);
}

double SolvedModel::columnValue(const char* name) const {
  // A value counts only when the name is a column of the problem and the solution gives it.
  int column = -1;
  const int indexStatus = solver_.CPXgetcolindex(env_, lp_, name, &column);
  double value = std::nan("");
  const int valueStatus = solver_.CPXgetx(env_, lp_, &value, column, column);
  if (indexStatus != 0 || valueStatus != 0) return std::nan("");
  return value;
}

bool SolvedModel::exportAnswer(std::string& answer) const {
  return solver_.solverExportAnswer(env_, lp_, answer) == 0;
}

const SolveOutcome& SolvedModel::result() {
  if (objectiveFetched_) return result_;
  objectiveFetched_ = true;
  double objective = 0.0;
  const int objectiveStatus = solver_.CPXgetobjval(env_, lp_, &objective);
  // A solve that did not run keeps the reason it stopped at.
  if (result_.run != SolveRun::ran) return result_;
  if (objectiveStatus != 0) {
    result_.message = reasonText(SolveRun::ran, 0);
  } else if (!std::isfinite(objective)) {
    result_.message = "the objective value is not a finite number";
  } else {
    result_.found = true;
    result_.objective = objective;
    result_.message.clear();
  }
  return result_;
}

SolveOutcome solveModelFile(SolverSession& solver, const std::function<bool()>& writeModel,
                            const std::function<bool(SolvedModel&)>& readSolution,
                            const char* path) {
  int status = 0;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  if (env == nullptr) return stoppedAt(SolveRun::noEnvironment, status);
  // An unwritten model must not be read: an older "model.lp" may still be there.
  if (!writeModel()) {
    solver.CPXcloseCPLEX(&env);
    return stoppedAt(SolveRun::modelNotWritten, 0, path);
  }
  solver.CPXsetintparam(env, CPX_PARAM_SCRIND, 0);
  solver.CPXsetintparam(env, CPX_PARAM_THREADS, 0);
  solver.CPXsetintparam(env, CPX_PARAM_PREIND, kSolvePresolve);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, path);
  if (lp == nullptr) {
    solver.CPXcloseCPLEX(&env);
    return stoppedAt(SolveRun::noProblem);
  }

  // A model that was not read is still optimised and asked for its objective: the first
  // failure is the one reported.
  SolveRun run = SolveRun::ran;
  if (solver.CPXreadcopyprob(env, lp, path, nullptr) != 0) {
    reportError("CPXreadprob failed.");
    run = SolveRun::notRead;
  }
  const bool optimised = solver.CPXmipopt(env, lp) == 0;
  if (!optimised && run == SolveRun::ran) run = SolveRun::optimisationFailed;

  SolvedModel model(solver, env, lp, run == SolveRun::ran ? SolveOutcome{} : stoppedAt(run));
  const bool goOn = !readSolution || readSolution(model);
  SolveOutcome result;
  if (goOn) {
    // A reader of the solution writes what it read first: this message follows it.
    if (!optimised) reportError("CPXmipopt failed.");
    result = model.result();
  } else {
    result = model.result_;
    if (!model.objectiveFetched_ && result.run == SolveRun::ran)
      result.message = "the solve was ended before its objective value was fetched";
  }
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
  return result;
}
