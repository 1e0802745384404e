#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/instance.h"
#include "eval/period_answers.h"
#include "eval/period_solver.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "solver/solver.h"
#include "workers/workers.h"

// A model solved ahead whose task carries kNoCutoff (direct/direct_solve.h) asks for its exact
// cost.

// What the workers did for a run so far, for MLAYOUT_STATS.
struct AheadCounts {
  long long batches = 0;        // groups with a model to solve or await
  long long neededTasks = 0;    // models that a group's evaluations read, handed to the workers
  long long solvedHere = 0;     // needed models that found no worker free, solved in this process
  long long spareAnswers = 0;   // answers of spare models taken in
  long long spareUsed = 0;      // spare models that a later group's evaluations read
  double batchSeconds = 0.0;    // wall time the search waited on the groups
  double neededSeconds = 0.0;   // the solve time of the needed models, here and in the workers
  double slowestSeconds = 0.0;  // the slowest needed model of each group, summed
};

// Solving ahead for an Evaluation. The search announces groups of plans that it is about to
// evaluate; the period models of those plans that cannot be answered yet are solved at once by
// worker processes, each in a folder of its own. With the evaluation's period answers (the cache
// on) a worker's cost goes there under the model's period and row; without them the solver
// takes the worker's answer in under the key of the very bytes that the evaluation then writes,
// for one read. The evaluations run as before and find their answers: costs, output, result
// files and random draws are the same with or without workers.
class SolveAhead {
 public:
  // `session`: the evaluation's solver session, which takes the workers' answers in (a worker
  // solves in its own copy). `answers`: the evaluation's period answers, or nullptr with the
  // cache off. `solver`: the evaluation's period solver, which a worker's copy of it uses for the
  // models whose costs go to `answers`; without them a worker's MILP sends back the session's
  // answer for the model's bytes. `workerTaskLimit`: when 0 or more, every worker ends itself
  // (exit status 3) when it is handed its model number `workerTaskLimit` + 1, as a worker that
  // dies mid-run; -1: never.
  SolveAhead(const Instance& instance, ModelTexts& texts, SolverSession& session,
             PeriodAnswers* answers, PeriodSolver& solver, long workerTaskLimit = -1)
      : instance_(instance),
        texts_(texts),
        session_(session),
        answers_(answers),
        solver_(solver),
        tasksLeft_(workerTaskLimit) {}

  // How to make a period solver like the evaluation's, whose quick part (PeriodSolver::quickPart)
  // solves the needed models that find every worker busy in this process; unset, or without a
  // quick part, they wait for a worker.
  void solveHereWith(std::function<std::unique_ptr<PeriodSolver>()> makeSolver) {
    makeHereSolver_ = std::move(makeSolver);
  }

  // Lets up to `jobs` workers (none for 1 or less, no more than the models of `largestGroup`
  // plans) solve the groups announced from now on; they start with the first group that has a
  // model to solve. Workers still running are stopped first. See
  // Evaluation::beginSolvingAhead.
  void allowWorkers(int jobs, int largestGroup);
  // Stops the workers and removes their folders; later groups are solved in this process. See
  // Evaluation::endSolvingAhead.
  void dismissWorkers();
  // See Evaluation::solvePlansAhead.
  void solve(const std::vector<LayoutPlan>& plans, const std::vector<LayoutPlan>& spare);
  // Workers' answers taken in so far.
  long long answersTaken() const { return answersTaken_; }
  const AheadCounts& counts() const { return counts_; }

 private:
  friend class GroupBuilder;
  bool startWorkers();
  void stopWorkers(const std::string& why);
  // Takes in a worker's answer for the model with `key` (and, without period answers, the text
  // this process built of it).
  void takeAnswer(const std::string& key, const std::string& text, const std::string& answer);
  // Runs in a worker: the answer for one task, or "" when there is none, with its seconds.
  std::string solveTask(const std::string& task);
  std::string solveModel(const std::string& task);
  // Keeps the seconds a worker took for a model of `period` whose row leaves out `missing`
  // machines.
  void noteSeconds(int period, int missing, double seconds);
  // How long a model of `period` whose row leaves out `missing` machines is expected to take:
  // the mean of those solved so far of that period and as many missing machines, else of that
  // period, else of all; 0 before any.
  double expectedSeconds(int period, int missing) const;
  // Takes in the answer of a spare model held over from an earlier group.
  void takeHeldOver(const std::string& task, std::string answer);

  const Instance& instance_;
  ModelTexts& texts_;
  SolverSession& session_;
  PeriodAnswers* answers_;
  PeriodSolver& solver_;
  int workers_ = 0;  // the pool's size; 0: every model is solved in this process
  bool running_ = false;
  WorkerPool pool_;
  long long answersTaken_ = 0;
  AheadCounts counts_;
  // The solver of the needed models solved in this process, once made, and how it is made.
  std::unique_ptr<PeriodSolver> here_;
  std::function<std::unique_ptr<PeriodSolver>()> makeHereSolver_;
  // Solve seconds so far: their sum and number, by period and missing machines (the key
  // (period, -1) for the whole period, (-1, -1) for all).
  std::map<std::pair<int, int>, std::pair<double, long>> seconds_;
  // The spare models whose answers were taken in and no group has read yet, and the needed
  // models of a group that were awaited as spare ones held over.
  std::unordered_set<std::string> spareUnread_;
  std::unordered_set<std::string> awaitedSpare_;
  // The number of needed models of the running batch; those after them are spare.
  size_t batchNeeded_ = 0;
  // In a worker: whether it was set up, and the models before it ends itself (-1: never).
  bool prepared_ = false;
  long tasksLeft_;
};
