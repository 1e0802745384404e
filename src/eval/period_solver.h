#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/constants.h"
#include "data/instance.h"
#include "direct/direct_solve.h"
#include "eval/solve_model.h"
#include "model/model_file.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "solver/solver.h"

// What solves one period model. The MILP on the written model file, the direct search of
// src/direct, and the direct search with the MILP for what it leaves open are its ways; the
// evaluators of the command line (eval/evaluators.h) are made of them.

// One period model: that of `plan`'s row in period `period` (its text depends on that row
// alone). A solver that writes the model writes it at `modelPath`.
struct PeriodModel {
  const LayoutPlan& plan;
  int period;
  const char* modelPath = kModelFileName;
};

// What a period solve gave. `outcome` as solveModelFile gives it: whether the solve ran, then
// whether it found the optimum and why not.
struct PeriodAnswer {
  // false: the solver left the model open (the direct search past its limits); `outcome` says
  // nothing then, and another solver is to settle it.
  bool decided = true;
  SolveOutcome outcome;
  // When the answer is not the solver's first verdict (the MILP's "no solution" overturned by
  // an exact solve), one line that says so; a caller that tells it tells it once a period.
  std::string note;
  // Of solveBelow: the solve proved that no solution costs less than the cutoff and stopped;
  // `outcome` says nothing then. The cutoff is a bound of the model, not its optimum.
  bool atLeastCutoff = false;
};

// The values of one optimal solution of a period model, by the family stem of a variable of
// the model ("Y", "US", "Z", "F", "H", "ZZ", "W") and its indices, the period last.
using PeriodValues = std::function<double(const std::string& stem, const std::vector<int>& at)>;

// How a solver is set up.
struct PeriodSolverSettings {
  DirectSettings direct;  // the limits of the direct search
  // true: each period's direct search starts from the choice of that period's last optimum, a
  // first upper bound (the plans of a search differ from one to the next in a few rows).
  bool warmStart = false;
  // true: a quiet run watched on a terminal names a direct search that runs for seconds on its
  // progress line.
  bool namesLongSolves = false;
};

class PeriodSolver {
 public:
  virtual ~PeriodSolver() = default;

  // Solves the model; counts what it did.
  virtual PeriodAnswer solve(const PeriodModel& model) = 0;

  // The optimum and its solution values, without a model file; false when this solver does not
  // give them or the model has no settled optimum (the caller then solves a model of its own).
  virtual bool solveWithValues(const PeriodModel& model, int64_t& objective, PeriodValues& values) {
    (void)model, (void)objective, (void)values;
    return false;
  }

  // The model solved only as far as `cutoff` needs: its optimum when that is below `cutoff`
  // (as solve() gives it), or atLeastCutoff when no solution costs less. A solver without
  // cutoffs solves the model in full.
  virtual PeriodAnswer solveBelow(const PeriodModel& model, int64_t cutoff) {
    (void)cutoff;
    return solve(model);
  }

  // Whether solveBelow stops at its cutoff, so that a caller gains by asking for it.
  virtual bool cutsOff() const { return false; }

  // A lower bound of the model's optimum that costs less than solve(); false when the solver
  // has none.
  virtual bool lowerBound(const PeriodModel& model, int64_t& bound) {
    (void)model, (void)bound;
    return false;
  }

  // The part of this solver that settles models in this process faster than a message to a
  // worker process travels (itself, one of its parts, or nullptr): a caller with many models
  // solves them with it first and hands the workers only those it leaves open.
  virtual PeriodSolver* quickPart() { return nullptr; }

  // Whether worker processes pay for this solver's solves, judged from those made so far;
  // `answersKept`: the evaluation keeps the workers' costs for later reads. Without them only a
  // solver that reads model files gains, as the solver library keeps the workers' answers by the
  // models' bytes.
  virtual bool worthSolvingAhead(bool answersKept) const {
    return answersKept || readsModelFiles();
  }

  // Whether the solver reads its models from written files: then a period answered from memory
  // still has its model written once, so that a folder where it cannot be written shows at once.
  virtual bool readsModelFiles() const { return false; }

  // One line of what the solver counted, for the solver statistics; empty when it counts nothing.
  virtual std::string statsLine() const { return std::string(); }
};

// The MILP: the model written to its path and solved by the solver library (solveModelFile).
// `texts` and `session`, where the models are solved, must outlive the solver. Its verdict of no
// solution on a model with numbers where its tolerances are worth whole units
// (milpNoSolutionInDoubt) goes to `check`: an optimum of it is taken, with a note, and its "no
// solution" confirms the verdict; without `check`, or where it leaves the model open, the verdict
// stands with its reason saying that it is unproven.
std::unique_ptr<PeriodSolver> makeMilpSolver(ModelTexts& texts, SolverSession& session,
                                             std::unique_ptr<PeriodSolver> check);

// The direct search of src/direct: exact, without a model file; leaves open the models past its
// limits and the data it does not decide.
std::unique_ptr<PeriodSolver> makeDirectSolver(const Instance& instance,
                                               const PeriodSolverSettings& settings);

// The direct search, then the MILP (in `session`) for the models it leaves open.
std::unique_ptr<PeriodSolver> makeDirectThenMilpSolver(const Instance& instance, ModelTexts& texts,
                                                       SolverSession& session,
                                                       const PeriodSolverSettings& settings);
