#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "data/instance.h"
#include "eval/period_answers.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "solver/solver.h"
#include "workers/workers.h"

// Solving ahead for an Evaluation. The search announces groups of plans that it is about to
// evaluate; the period models of those plans that cannot be answered yet are solved at once by
// worker processes, each in a folder of its own. With the evaluation's period answers (the cache
// on) a worker's cost goes there under the model's period and row; without them the solver
// takes the worker's answer in under the key of the very bytes that the evaluation then writes,
// for one read. The evaluations run as before and find their answers: costs, output, result
// files and random draws are the same with or without workers.
class SolveAhead {
 public:
  // Solves period `period` of a plan directly, in a worker: false when it is left to the MILP;
  // otherwise `found` and `cost` as Evaluation::solveDirectly gives them.
  using DirectSolve = std::function<bool(const LayoutPlan& plan, int period, bool& found, int& cost)>;

  // `solver`: the evaluation's solver session, which takes the workers' answers in (a worker
  // solves in its own copy). `answers`: the evaluation's period answers, or nullptr with the
  // cache off. `direct`: set when the evaluation solves its periods directly (then `answers` is
  // set too). `workerTaskLimit`: when 0 or more, every worker ends itself (exit status 3) when
  // it is handed its model number `workerTaskLimit` + 1, as a worker that dies mid-run; -1: never.
  SolveAhead(const Instance& instance, ModelTexts& texts, SolverSession& solver,
             PeriodAnswers* answers, DirectSolve direct = {}, long workerTaskLimit = -1)
      : instance_(instance),
        texts_(texts),
        solver_(solver),
        answers_(answers),
        direct_(std::move(direct)),
        tasksLeft_(workerTaskLimit) {}

  // See Evaluation::beginSolvingAhead, endSolvingAhead and solvePlansAhead.
  void begin(int jobs, int largestGroup);
  void end();
  void solve(const std::vector<LayoutPlan>& plans, const std::vector<LayoutPlan>& spare);
  // Workers' answers taken in so far.
  long long answersTaken() const { return answersTaken_; }

 private:
  friend class GroupBuilder;
  bool startWorkers();
  void stopWorkers(const std::string& why);
  // Takes in a worker's answer for the model with `key` (and, without period answers, the text
  // this process built of it).
  void takeAnswer(const std::string& key, const std::string& text, const std::string& answer);
  // Runs in a worker: the answer for one task, or "" when there is none.
  std::string solveTask(const std::string& task);

  const Instance& instance_;
  ModelTexts& texts_;
  SolverSession& solver_;
  PeriodAnswers* answers_;
  DirectSolve direct_;
  int workers_ = 0;  // the pool's size; 0: every model is solved in this process
  bool running_ = false;
  WorkerPool pool_;
  long long answersTaken_ = 0;
  // The number of needed models of the running batch; those after them are spare.
  size_t batchNeeded_ = 0;
  // In a worker: whether it was set up, and the models before it ends itself (-1: never).
  bool prepared_ = false;
  long tasksLeft_;
};
