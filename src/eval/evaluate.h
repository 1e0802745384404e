#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/constants.h"
#include "plan/plan.h"

// Run-wide evaluation state. evaluatePlan advances the counters; the driver resets them per
// replication. bestEverCost / bestEverPlan span the whole run and are written only here.
extern int evaluationCount;
extern int milpSolveCount;
extern double milpSeconds;
extern int bestEverCost;        // starts at kMaxCost
extern LayoutPlan bestEverPlan; // starts as the zero plan
// Set by evaluatePlan when a period's model file could not be created or written in full: the
// search cannot go on. Starts false and is never reset by the program.
extern bool modelFileFailed;

// The cost of a plan: rearrangement cost plus the truncated optimum of each period's model.
// Solves three models, counts, logs the duration to "Fitness_Time.xls" and records a new
// best-ever plan. A period without an objective value makes the cost kMaxCost. A model file
// that cannot be written ends the evaluation at that period, its writer's message the only one:
// modelFileFailed is set and kMaxCost returned, nothing logged. Once modelFileFailed is set,
// returns kMaxCost at once and does nothing else.
int evaluatePlan(LayoutPlan plan);

// What solving the three period models of one plan gave.
struct PlanCost {
  int total;              // rearrangement + the period optima, at most kMaxCost; kMaxCost
                          // unless complete
  int rearrangement;      // the plan's rearrangement cost
  int period[kPeriods];   // truncated optimum of each period, at most kMaxCost (0 if unsolved)
  bool solved[kPeriods];  // the period's model gave an objective value
  bool complete;          // every period gave one
  bool modelNotWritten;   // a period's model file could not be written
};

// Writes and solves the three period models of `plan` ("model.lp" is left holding period 2)
// and returns their costs. For a period without an objective value prints one line on standard
// error naming the period and the reason. Touches no counter, best-ever state or time log.
PlanCost costPlan(const LayoutPlan& plan);

// The cost contribution of a solver objective value: truncated toward zero, clamped to the
// 32-bit range.
int truncateObjective(double objective);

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
  friend SolveOutcome solveModelFile(const std::function<bool()>& writeModel,
                                    const std::function<bool(SolvedModel&)>& readSolution);
  SolvedModel(SolverEnvironment* env, SolverProblem* lp, SolveOutcome result)
      : env_(env), lp_(lp), result_(std::move(result)) {}
  SolverEnvironment* env_;
  SolverProblem* lp_;
  SolveOutcome result_;
  bool objectiveFetched_ = false;
};

// Solves "model.lp" in the working folder as every solve of the program does: opens an
// environment, has `writeModel` write the file (false: not written, nothing is read), sets the
// parameters (no screen output, threads chosen by the library, presolve on), creates the
// problem, reads the file ("CPXreadprob failed." on standard error when it is not read, the
// solve goes on), optimises, then hands the open problem to `readSolution` when one is given
// (false from it ends the solve there, without the objective), reports "CPXmipopt failed." when
// the optimisation could not run, fetches the objective value and releases the problem and the
// environment.
SolveOutcome solveModelFile(const std::function<bool()>& writeModel,
                           const std::function<bool(SolvedModel&)>& readSolution = {});

// Solving ahead. The search announces groups of plans that it is about to evaluate; the period
// models of those plans that the solver cannot answer yet are solved at once by worker
// processes, each in a folder of its own, and their answers are taken in by the solver under
// the key of the very bytes that the evaluations then write. The evaluations run as before and
// find their answers: costs, output, result files and random draws are the same with or without
// workers.

// From now on groups are solved by `jobs` worker processes (none for 1 or less), at most as many
// as the models of `largestGroup` plans; they start with the first group that has a model to
// solve. A stop signal ends the process at once, the workers and their folders with it.
void beginSolvingAhead(int jobs, int largestGroup);

// Ends the workers and removes their folders; groups announced later are not solved ahead.
void endSolvingAhead();

// Has the period models of `plans` that the solver cannot answer yet solved by the workers (the
// same model once, or once per evaluation when the result cache is off) and waits for them.
// `spare`: plans that may be evaluated after these, whose models (with the result cache on)
// go to the workers that are free meanwhile; they are not waited for, and their answers are
// taken in when they come, at a later group at the latest. Does nothing without workers or
// once modelFileFailed is set. Draws no random number and prints nothing, but for one line on
// standard error for a worker that was lost (its model is then solved by the evaluation as
// usual) or for workers that could not go on (from then on every model is solved in this
// process).
void solvePlansAhead(const std::vector<LayoutPlan>& plans,
                     const std::vector<LayoutPlan>& spare = {});
