#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// A pool of worker processes that solve tasks for the calling process. Processes rather than
// threads: the solver underneath keeps global state that is not safe to share between threads.
// Each worker works in a temporary folder of its own (a solve writes "model.lp" in the working
// folder) and keeps whatever its solve function keeps from task to task and from batch to
// batch. Tasks and results are byte strings whose meaning is the caller's.

// Runs in a worker process: the result of one task.
using TaskSolver = std::function<std::string(const std::string& task)>;

// Runs in the calling process for every result, with the task's index in its batch. Returns
// false to hand out no further task of the batch; the tasks the workers hold still finish and
// their results still arrive.
using ResultHandler = std::function<bool(size_t task, const std::string& result)>;

// Runs in the calling process about once a second while no result arrives.
using WaitHandler = std::function<void()>;

enum class PoolStatus {
  ok,
  workerDied,   // a worker process ended while it held a task
  systemError,  // no folder, pipe or process could be made, or the workers could not be awaited
  interrupted,  // SIGINT or SIGTERM arrived
};

// Why the pool could not go on.
struct PoolFailure {
  std::string message;  // one line, without line end
  long task = -1;       // for a dead worker, the index in its batch of the task it held
};

class WorkerPool {
 public:
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Stops the workers as stop() does.
  ~WorkerPool();

  // Starts `jobs` worker processes (at least 1) that run `solve` on the tasks they are given,
  // and catches SIGINT and SIGTERM until the pool stops. Returns ok; or systemError, `failure`
  // set, nothing left running.
  PoolStatus start(int jobs, TaskSolver solve, PoolFailure& failure);

  // Hands the tasks out one at a time in their order, each to the next free worker, and calls
  // `onResult` for every result as it arrives. Returns ok once every task handed out has given
  // its result. Otherwise sets `failure`, kills the workers and stops the pool; a signal caught
  // since the start, also between batches, makes the batch end as interrupted.
  PoolStatus runBatch(const std::vector<std::string>& tasks, const ResultHandler& onResult,
                      PoolFailure& failure, const WaitHandler& onWait = {});

  // Ends the workers (those that hold a task are killed), removes their folders and restores
  // the signal dispositions. Nothing happens when the pool is not running.
  void stop();

  // The number of running workers; 0 when the pool is not running.
  int size() const { return static_cast<int>(workers_.size()); }

 private:
  struct Worker {
    pid_t pid = -1;
    int taskFd = -1;    // the pool writes tasks here
    int resultFd = -1;  // and reads results here
    long task = -1;     // index of the task in hand, -1 when none
  };

  // Forks worker `number` in its folder. Returns false, `failure` set, when it cannot.
  bool startWorker(int number, PoolFailure& failure);
  // Kills every worker and stops the pool.
  void killAll();

  TaskSolver solve_;
  std::vector<Worker> workers_;
  std::string folder_;  // the pool's temporary folder, one folder per worker inside
  bool signalsCaught_ = false;
  struct sigaction savedPipe_ {};
  struct sigaction savedInterrupt_ {};
  struct sigaction savedTerminate_ {};
};

// One batch on a pool of its own: starts min(jobs, number of tasks) workers, runs the batch and
// stops them. Returns what start or runBatch returned; ok at once for no tasks.
PoolStatus runTasks(int jobs, const std::vector<std::string>& tasks, const TaskSolver& solve,
                    const ResultHandler& onResult, PoolFailure& failure,
                    const WaitHandler& onWait = {});
