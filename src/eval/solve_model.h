#pragma once

#include <functional>
#include <string>
#include <utility>

#include "data/constants.h"

// The one solve sequence of the program: every model it solves, a period's or a whole plan's,
// goes through solveModelFile.

// The presolve setting of every solve that solveModelFile makes.
constexpr int kSolvePresolve = 1;

// Whether a solve of "model.lp" ran, or the step at which it could not go on.
enum class SolveRun {
  ran,                 // the model was read and optimised
  noEnvironment,       // no solver environment could be opened
  modelNotWritten,     // the model file could not be written
  noProblem,           // no solver problem could be created
  notRead,             // the solver did not read the model file
  optimisationFailed,  // the optimisation could not run
};

// How a solve came out: whether it ran, then what it found.
struct SolveOutcome {
  SolveRun run = SolveRun::ran;
  bool found = false;      // the solve ran and gave a finite objective value
  double objective = 0.0;  // the objective value when found
  std::string message;     // without line end: why there is no objective value; empty when found
};

// The cost contribution of a solver objective value: truncated toward zero, clamped to the
// 32-bit range.
int truncateObjective(double objective);

class SolverSession;
struct SolverEnvironment;
struct SolverProblem;

// The optimised problem while it is still open, as solveModelFile hands it to a reader of the
// solution.
class SolvedModel {
 public:
  // The value of the named column in the solution; NaN when the problem has no such column or
  // the solution gives it no value.
  double columnValue(const char* name) const;
  // What the solve gave; fetches the objective value on the first call.
  const SolveOutcome& result();
  // The solver's answer for the model, as bytes that another process can take in
  // (solverImportAnswer). Returns false, `answer` empty, when the optimisation did not run.
  bool exportAnswer(std::string& answer) const;

 private:
  friend SolveOutcome solveModelFile(SolverSession& solver, const std::function<bool()>& writeModel,
                                     const std::function<bool(SolvedModel&)>& readSolution,
                                     const char* path);
  SolvedModel(SolverSession& solver, SolverEnvironment* env, SolverProblem* lp, SolveOutcome result)
      : solver_(solver), env_(env), lp_(lp), result_(std::move(result)) {}
  SolverSession& solver_;
  SolverEnvironment* env_;
  SolverProblem* lp_;
  SolveOutcome result_;
  bool objectiveFetched_ = false;
};

// Solves "model.lp" in the working folder (or the model file at `path`) as every solve of the
// program does, in the solver session `solver`: opens an environment, has `writeModel` write the
// file (false: not written, nothing is read), sets the parameters (no screen output, threads chosen
// by the library, presolve on), creates the problem, reads the file ("CPXreadprob failed." on
// standard error when it is not read, the solve goes on), optimises, then hands the open problem to
// `readSolution` when one is given (false from it ends the solve there, without the objective),
// reports "CPXmipopt failed." when the optimisation could not run, fetches the objective value and
// releases the problem and the environment.
SolveOutcome solveModelFile(SolverSession& solver, const std::function<bool()>& writeModel,
                            const std::function<bool(SolvedModel&)>& readSolution = {},
                            const char* path = kModelFileName);
