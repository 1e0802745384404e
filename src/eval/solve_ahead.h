#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "data/instance.h"
#include "model/model_writer.h"
#include "plan/plan.h"
#include "workers/workers.h"

// Solving ahead for an Evaluation. The search announces groups of plans that it is about to
// evaluate; the period models of those plans that the solver cannot answer yet are solved at
// once by worker processes, each in a folder of its own, and their answers are taken in by the
// solver under the key of the very bytes that the evaluations then write. The evaluations run as
// before and find their answers: costs, output, result files and random draws are the same with
// or without workers.
class SolveAhead {
 public:
  SolveAhead(const Instance& instance, ModelTexts& texts) : instance_(instance), texts_(texts) {}

  // See Evaluation::beginSolvingAhead, endSolvingAhead and solvePlansAhead.
  void begin(int jobs, int largestGroup);
  void end();
  void solve(const std::vector<LayoutPlan>& plans, const std::vector<LayoutPlan>& spare);

 private:
  friend class GroupBuilder;
  bool startWorkers();
  void stopWorkers(const std::string& why);
  void takeAnswer(const std::string& key, const std::string& text, const std::string& answer);
  // Runs in a worker: the answer for one task, or "" when there is none.
  std::string solveTask(const std::string& task);

  const Instance& instance_;
  ModelTexts& texts_;
  int workers_ = 0;  // the pool's size; 0: every model is solved in this process
  bool running_ = false;
  WorkerPool pool_;
  // With the result cache on, the models that it answers, by their key (the period and the
  // row): the cache keeps what it holds for the run, so a group builds and hashes only the
  // models it has to solve.
  std::unordered_set<std::string> answered_;
  // The number of needed models of the running batch; those after them are spare.
  size_t batchNeeded_ = 0;
  // In a worker: whether it was set up, and the models before the test hook ends it.
  bool prepared_ = false;
  long tasksLeft_ = -1;
};
