#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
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

// Runs in the calling process for a task that its worker did not finish, with the reason
// ("worker 2 was ended by signal 9 (Killed)"); the worker has been replaced by then. The task
// is kHeldOverTask for a spare task held over from an earlier batch.
using LostHandler = std::function<void(size_t task, const std::string& why)>;
constexpr size_t kHeldOverTask = static_cast<size_t>(-1);
// BatchSettings::needed of a batch without spare tasks.
constexpr size_t kAllTasksNeeded = static_cast<size_t>(-1);

// Runs in the calling process for the result of a spare task held over from an earlier batch,
// with the task's bytes.
using HeldOverHandler = std::function<void(const std::string& task, const std::string& result)>;
// Picks spare tasks held over from earlier batches, by their bytes.
using HeldOverFilter = std::function<bool(const std::string& task)>;

enum class PoolStatus {
  ok,
  workerDied,   // a worker process ended, or overran the time limit, while it held a task
  systemError,  // no folder, pipe or process could be made, or the workers could not be awaited
  interrupted,  // SIGINT or SIGTERM arrived
};

// Why the pool could not go on.
struct PoolFailure {
  std::string message;  // one line, without line end
  long task = -1;       // for a dead worker, the index in its batch of the task it held
  int signal = 0;       // for an interrupted pool, the stop signal that arrived
};

// How a pool treats workers that fail and stop signals.
struct PoolSettings {
  // Set: a worker that dies or overruns while it holds a task is replaced by a fresh process in
  // its folder, the task is handed to onLost and the batch goes on. Unset: the batch ends as
  // workerDied.
  LostHandler onLost;
  // A worker that holds one task longer than this many seconds is ended as if it had died
  // (0: no limit).
  double taskSeconds = 0.0;
  // true: SIGINT or SIGTERM (and SIGHUP or SIGPIPE, which end a process too) ends the process
  // at once, wherever it is (also between batches), after the workers are ended and their
  // folders removed, by that same signal (status 130 or 143 in a shell for the first two).
  // false: SIGINT or SIGTERM is noted and the running or next batch ends as interrupted, and
  // SIGPIPE is ignored. One pool at a time may end the process. Either way a worker is ended when
  // the pool's process ends, however that ends.
  bool endProcessOnSignal = false;
  // Takes the results of spare tasks held over from earlier batches (see
  // BatchSettings::needed); unset, they are dropped.
  HeldOverHandler onHeldOver;
};

// How one batch of WorkerPool::runBatch is run; every part may be left as it is.
struct BatchSettings {
  // Runs about once a second while no result arrives.
  WaitHandler onWait;
  // One per task, or none: a task goes to a free worker that was given a task of its affinity
  // before, else to one that was given no task yet, else to the free one with the fewest
  // affinities. A worker keeps what its solves leave, so like tasks go where that helps.
  std::vector<int> affinities;
  // The tasks from this index on are spare: they come after the others, only to workers that
  // are free while the needed ones run, and the batch does not wait for them. It returns once
  // every needed task is done; a spare task still held then is held over: its worker stays
  // busy, and its result goes to PoolSettings::onHeldOver whenever it arrives, during a later
  // batch (a lost one goes to PoolSettings::onLost as kHeldOverTask).
  size_t needed = kAllTasksNeeded;
  // Set: the batch also waits for the tasks held over from earlier batches for which it returns
  // true (their results go to PoolSettings::onHeldOver as ever).
  HeldOverFilter awaitHeldOver;
  // Set: a needed task that finds no worker free is solved in the calling process by this,
  // the last such task first (the workers take them from the first on), and its result goes
  // to the result handler as a worker's would. The batch then no longer waits for workers that
  // hold spare tasks, and the calling process solves while it would wait.
  TaskSolver solveHere;
};

class WorkerPool {
 public:
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Stops the workers as stop() does.
  ~WorkerPool();

  // Starts `jobs` worker processes (at least 1) that run `solve` on the tasks they are given,
  // and catches SIGINT and SIGTERM until the pool stops, as `settings` say. Returns ok; or
  // systemError, `failure` set, nothing left running.
  PoolStatus start(int jobs, TaskSolver solve, PoolFailure& failure, PoolSettings settings = {});

  // Hands the tasks out one at a time in their order, each to a free worker, and calls
  // `onResult` for every result as it arrives; `batch` says where tasks go, which are spare and
  // what else the batch waits for. Returns ok once every task handed out has given its result
  // or was lost (PoolSettings::onLost). Otherwise sets `failure`, kills the workers and stops
  // the pool; a signal caught since the start, also between batches, makes the batch end as
  // interrupted.
  PoolStatus runBatch(const std::vector<std::string>& tasks, const ResultHandler& onResult,
                      PoolFailure& failure, const BatchSettings& batch = {});

  // The bytes of the spare tasks held over from earlier batches.
  std::vector<std::string> heldOverTasks() const;

  // Ends the workers (those that hold a task are killed), removes their folders and restores
  // the signal dispositions. Nothing happens when the pool is not running.
  void stop();

  // The number of running workers; 0 when the pool is not running.
  int size() const { return static_cast<int>(workers_.size()); }

 private:
  struct Worker {
    pid_t pid = -1;
    int taskFd = -1;        // the pool writes tasks here
    int resultFd = -1;      // and reads results here
    long task = -1;         // index in its batch of the task in hand, -1 when none
    bool heldOver = false;  // the task in hand is a spare one of an earlier batch, heldTask
    std::string heldTask;
    double taskStart = 0.0;       // when the task in hand was handed out (monotonic seconds)
    std::vector<int> affinities;  // of the tasks it was given
    std::string folder;
  };

  // Forks worker `number` (a new one, or in place of one that has ended) in its folder.
  // Returns false, `failure` set, when it cannot.
  bool startWorker(size_t number, PoolFailure& failure);
  // The free worker that should take a task of `affinity` (-1: any), or -1 when none is free.
  long freeWorkerFor(int affinity) const;
  // Ends worker `number`, which did not finish its task for reason `why`: replaced and the task
  // handed on (ok), or the batch's failure (workerDied, or systemError when no worker could
  // replace it).
  PoolStatus loseWorker(size_t number, const std::string& why, PoolFailure& failure);
  bool busy(const Worker& worker) const { return worker.task >= 0 || worker.heldOver; }
  // A batch in hand: its tasks, where it stands and the settings it was given.
  struct Batch {
    Batch(const std::vector<std::string>& batchTasks, const ResultHandler& resultHandler,
          const BatchSettings& batchSettings)
        : tasks(batchTasks),
          onResult(resultHandler),
          settings(batchSettings),
          needed(std::min(batchSettings.needed, batchTasks.size())),
          neededLeft(needed) {}
    const std::vector<std::string>& tasks;
    const ResultHandler& onResult;
    const BatchSettings& settings;
    size_t needed;           // the tasks before this index are needed
    size_t neededLeft;       // the needed tasks from this index on were solved in this process
    size_t nextTask = 0;     // the first task not handed out yet
    bool handingOut = true;  // false once onResult asked for no further task
    std::string result;      // the last result read, its buffer kept from read to read
  };
  // The loop of runBatch: hands out the batch's tasks and takes in results until the batch's
  // needed tasks are done, and those held over from earlier batches that it awaits.
  PoolStatus serve(Batch& batch, PoolFailure& failure);
  // Gives free workers the batch's next tasks, as long as there are both.
  void handOutTasks(Batch& batch);
  // With BatchSettings::solveHere, while needed tasks are left that no worker is free to take:
  // the results ready now are taken, and the last of those tasks is solved in this process.
  PoolStatus solveLeftHere(Batch& batch, std::vector<pollfd>& polled,
                           std::vector<size_t>& polledWorker, PoolFailure& failure);
  // Whether a needed task is left to hand out or in hand, or a task the batch awaits is held
  // over.
  bool batchWaiting(const Batch& batch) const;
  // The result pipes of the busy workers, and the worker of each, in `polled` and `polledWorker`.
  void listBusyWorkers(std::vector<pollfd>& polled, std::vector<size_t>& polledWorker) const;
  // How long to wait for a result: a second at most, less when the task held longest reaches
  // the time limit sooner.
  int pollMilliseconds() const;
  // Reads what worker `number` sent and hands the result on (ok); a pipe that ended is a worker
  // that died (endBrokenWorker).
  PoolStatus takeResult(Batch& batch, size_t number, PoolFailure& failure);
  // Ends worker `number`, whose result pipe ended or broke the message format, and replaces it
  // (loseWorker); interrupted instead when a stop signal was caught meanwhile.
  PoolStatus endBrokenWorker(size_t number, PoolFailure& failure);
  // Whether worker `number` has held its task past PoolSettings::taskSeconds.
  bool overran(size_t number) const;
  // After the needed tasks are done: the spare tasks still in hand are held over.
  void holdOverSpareTasks(const Batch& batch);
  // Whether a pool that does not end the process has caught a stop signal.
  bool stopCaught() const;
  // Kills every worker and stops the pool.
  void killAll();
  // The handler of the stop signals of a pool that ends the process.
  static void endProcessOnSignal(int signalNumber);
  static WorkerPool* processEnding_;  // the pool whose handler ends the process, if any

  TaskSolver solve_;
  PoolSettings settings_;
  std::vector<Worker> workers_;
  std::string folder_;  // the pool's temporary folder, one folder per worker inside
  bool signalsCaught_ = false;
  // The signals whose dispositions the pool set, and what they were before.
  size_t caughtSignalCount_ = 0;
  int caughtSignals_[4] = {};
  struct sigaction savedDispositions_[4]{};
};

// One batch on a pool of its own: starts min(jobs, number of tasks) workers, runs the batch and
// stops them. Returns what start or runBatch returned; ok at once for no tasks.
PoolStatus runTasks(int jobs, const std::vector<std::string>& tasks, const TaskSolver& solve,
                    const ResultHandler& onResult, PoolFailure& failure,
                    const WaitHandler& onWait = {});
