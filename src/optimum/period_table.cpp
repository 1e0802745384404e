#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/model_writer.h"
#include "optimum/optimum.h"

// The models are solved in worker processes rather than threads: the solver underneath keeps
// global state that is not safe to share between threads. Each worker works in a folder of its
// own (every solve writes "model.lp" in the working directory) and talks to the parent through
// two pipes: task numbers in, results out. The parent hands out one task at a time in task
// order, so a worker that finishes early simply gets the next one. A model whose text equals
// that of an earlier one is not solved again but takes its value, as the solver's own cache
// would answer it.

namespace {

constexpr int32_t kStopTask = -1;

// Task t is the model of row t / 3 in period t % 3: the three periods of a row come together,
// so a period whose model cannot be solved at all shows on the first row.
int taskPeriod(int task) { return task % kPeriods; }
int taskRow(int task) { return task / kPeriods; }

struct WorkerResult {
  int32_t task;
  int32_t value;
  int32_t status;
};

struct Worker {
  pid_t pid = -1;
  int taskFd = -1;    // the parent writes task numbers here
  int resultFd = -1;  // and reads results here
  int task = -1;      // the task in hand, -1 when none
  bool stopped = false;
};

volatile sig_atomic_t stopSignal = 0;

void onStopSignal(int signalNumber) { stopSignal = signalNumber; }

bool writeAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly `size` bytes. Returns false at end of file or on an error.
bool readAll(int fd, void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string rowText(int rowIndex) {
  std::string text;
  for (int machine : permutationRows()[rowIndex]) {
    if (!text.empty()) text += ' ';
    text += std::to_string(machine);
  }
  return text;
}

std::string modelText(int task) {
  return "period " + std::to_string(taskPeriod(task)) + ", row " + rowText(taskRow(task));
}

[[noreturn]] void workerMain(int taskFd, int resultFd, const std::string& folder) {
  if (chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "mlayout optimum: cannot enter working folder %s: %s\n", folder.c_str(),
                 std::strerror(errno));
    _exit(1);
  }
  const std::vector<PlanRow>& rows = permutationRows();
  for (;;) {
    int32_t task = kStopTask;
    if (!readAll(taskFd, &task, sizeof task) || task < 0 || task >= kPermutationRows * kPeriods)
      _exit(0);
    WorkerResult result{task, 0, 0};
    result.status = static_cast<int32_t>(
        solvePeriodOptimum(rows[taskRow(task)], taskPeriod(task), result.value));
    if (!writeAll(resultFd, &result, sizeof result)) _exit(1);
  }
}

// For every task the first task with the same model text (itself when there is none). Rows
// that are mirror images on a symmetric distance matrix give the same text. Only the part
// before "SUBJECT TO" depends on the row; the rest is compared with the period's first model,
// so equal keys always mean equal files.
std::vector<int> firstTaskWithSameModel(int total) {
  std::vector<int> first(total);
  std::unordered_map<std::string, int> firstWithObjective;
  std::string constraintText[kPeriods];
  bool haveConstraintText[kPeriods] = {};
  for (int task = 0; task < total; ++task) {
    first[task] = task;
    const int period = taskPeriod(task);
    LayoutPlan plan;
    plan.fill(permutationRows()[taskRow(task)]);
    const std::string text = periodModelText(plan, buildPlacementMatrix(plan), period);
    const size_t split = text.find("SUBJECT TO\n");
    if (split == std::string::npos) continue;
    const std::string_view constraints(text.data() + split, text.size() - split);
    if (!haveConstraintText[period]) {
      constraintText[period] = std::string(constraints);
      haveConstraintText[period] = true;
    } else if (constraints != constraintText[period]) {
      continue;
    }
    const std::string key = std::to_string(period) + "\n" + text.substr(0, split);
    const auto [entry, inserted] = firstWithObjective.emplace(key, task);
    if (!inserted) first[task] = entry->second;
  }
  return first;
}

// Describes how a finished worker process ended.
std::string endText(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    const int signalNumber = WTERMSIG(waitStatus);
    return "was ended by signal " + std::to_string(signalNumber) + " (" + strsignal(signalNumber) +
           ")";
  }
  if (WIFEXITED(waitStatus)) return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
  return "ended";
}

// Signal dispositions changed for the run, restored when it ends.
struct SavedSignals {
  struct sigaction pipe {};
  struct sigaction interrupt {};
  struct sigaction terminate {};
};

void ignoreBrokenPipes(SavedSignals& saved) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &saved.pipe);
}

void catchStopSignals(SavedSignals& saved) {
  stopSignal = 0;
  struct sigaction handler {};
  handler.sa_handler = onStopSignal;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = 0;  // no SA_RESTART: poll must return to notice the signal
  sigaction(SIGINT, &handler, &saved.interrupt);
  sigaction(SIGTERM, &handler, &saved.terminate);
}

void restoreSignals(const SavedSignals& saved, bool stopSignalsCaught) {
  sigaction(SIGPIPE, &saved.pipe, nullptr);
  if (stopSignalsCaught) {
    sigaction(SIGINT, &saved.interrupt, nullptr);
    sigaction(SIGTERM, &saved.terminate, nullptr);
  }
}

}  // namespace

TableStatus computePeriodCostTable(int jobs, const TableProgress& progress, PeriodCostTable& table,
                                   TableFailure& failure) {
  namespace fs = std::filesystem;
  const std::vector<PlanRow>& rows = permutationRows();
  const int total = kPermutationRows * kPeriods;
  if (jobs < 1) jobs = 1;
  failure = TableFailure{};
  const std::vector<int> sameModelAs = firstTaskWithSameModel(total);
  std::vector<int> copies(total, 0);  // how many tasks share the task's model
  int distinctModels = 0;
  for (int task = 0; task < total; ++task) {
    ++copies[sameModelAs[task]];
    if (sameModelAs[task] == task) ++distinctModels;
  }
  // More workers than models to solve would only start and stop.
  if (jobs > distinctModels) jobs = distinctModels;

  std::error_code error;
  const fs::path tempRoot = fs::temp_directory_path(error);
  std::string base = ((error ? fs::path("/tmp") : tempRoot) / "mlayout-optimum-XXXXXX").string();
  if (mkdtemp(base.data()) == nullptr) {
    failure.message = "cannot create a working folder " + base + ": " + std::strerror(errno);
    return TableStatus::systemError;
  }

  SavedSignals saved;
  ignoreBrokenPipes(saved);
  std::fflush(nullptr);  // no buffered output may be copied into the workers

  TableStatus status = TableStatus::ok;
  std::vector<Worker> workers(jobs);
  int started = 0;
  for (; started < jobs; ++started) {
    const std::string folder = base + "/worker-" + std::to_string(started);
    int taskPipe[2] = {-1, -1};
    int resultPipe[2] = {-1, -1};
    if (mkdir(folder.c_str(), 0700) != 0 || pipe(taskPipe) != 0 || pipe(resultPipe) != 0) {
      failure.message = "cannot prepare worker " + std::to_string(started) + " in " + folder +
                        ": " + std::strerror(errno);
      for (int fd : {taskPipe[0], taskPipe[1], resultPipe[0], resultPipe[1]})
        if (fd >= 0) close(fd);
      status = TableStatus::systemError;
      break;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      failure.message = std::string("cannot start a worker process: ") + std::strerror(errno);
      for (int fd : {taskPipe[0], taskPipe[1], resultPipe[0], resultPipe[1]}) close(fd);
      status = TableStatus::systemError;
      break;
    }
    if (pid == 0) {
      // The worker keeps only its own two pipe ends: a copy of another worker's pipe would
      // hide that worker's end from the parent.
      for (int k = 0; k < started; ++k) {
        close(workers[k].taskFd);
        close(workers[k].resultFd);
      }
      close(taskPipe[1]);
      close(resultPipe[0]);
      workerMain(taskPipe[0], resultPipe[1], folder);
    }
    close(taskPipe[0]);
    close(resultPipe[1]);
    workers[started].pid = pid;
    workers[started].taskFd = taskPipe[1];
    workers[started].resultFd = resultPipe[0];
  }
  const bool stopSignalsCaught = status == TableStatus::ok;
  if (stopSignalsCaught) catchStopSignals(saved);

  std::vector<int32_t> values(total, 0);
  int nextTask = 0;
  int doneCount = 0;
  int firstUnsolved = -1;
  PeriodSolveStatus firstUnsolvedStatus = PeriodSolveStatus::ok;
  bool handingOut = status == TableStatus::ok;

  // Gives the worker its next task, or tells it to stop when there is none.
  auto handOut = [&](Worker& worker) {
    while (nextTask < total && sameModelAs[nextTask] != nextTask) ++nextTask;
    if (handingOut && nextTask < total) {
      const int32_t task = nextTask;
      worker.task = task;
      ++nextTask;
      // A worker that cannot take the task has died; its result pipe shows that.
      writeAll(worker.taskFd, &task, sizeof task);
    } else if (!worker.stopped) {
      const int32_t stop = kStopTask;
      writeAll(worker.taskFd, &stop, sizeof stop);
      worker.stopped = true;
    }
  };

  if (status == TableStatus::ok) {
    for (Worker& worker : workers) handOut(worker);
  }
  std::vector<pollfd> polled;
  std::vector<int> polledWorker;
  while (status == TableStatus::ok) {
    polled.clear();
    polledWorker.clear();
    for (int k = 0; k < jobs; ++k) {
      if (workers[k].task >= 0) {
        polled.push_back(pollfd{workers[k].resultFd, POLLIN, 0});
        polledWorker.push_back(k);
      }
    }
    if (polled.empty()) break;
    const int ready = poll(polled.data(), polled.size(), 1000);
    if (stopSignal != 0) {
      status = TableStatus::interrupted;
      break;
    }
    if (ready < 0 && errno != EINTR) {
      failure.message = std::string("cannot wait for the workers: ") + std::strerror(errno);
      status = TableStatus::systemError;
      break;
    }
    if (ready <= 0) {
      if (progress) progress(doneCount, total);
      continue;
    }
    for (size_t p = 0; p < polled.size() && status == TableStatus::ok; ++p) {
      if (polled[p].revents == 0) continue;
      const int k = polledWorker[p];
      Worker& worker = workers[k];
      WorkerResult result{};
      if (!readAll(worker.resultFd, &result, sizeof result) || result.task != worker.task) {
        int waitStatus = 0;
        if (worker.pid > 0 && waitpid(worker.pid, &waitStatus, 0) == worker.pid) {
          worker.pid = -1;
          failure.message = "worker " + std::to_string(k) + " " + endText(waitStatus) +
                            " while solving " + modelText(worker.task);
        } else {
          failure.message = "worker " + std::to_string(k) + " stopped answering while solving " +
                            modelText(worker.task);
        }
        failure.period = taskPeriod(worker.task);
        failure.rowIndex = taskRow(worker.task);
        status = stopSignal != 0 ? TableStatus::interrupted : TableStatus::workerDied;
        break;
      }
      worker.task = -1;
      const auto solveStatus = static_cast<PeriodSolveStatus>(result.status);
      if (solveStatus == PeriodSolveStatus::ok) {
        values[result.task] = result.value;
      } else {
        // Tasks go out in order and the ones in hand are still finished, so once the work
        // stops every task before the first failure has been solved: the first failure found
        // is the same for every number of workers. A task that shares a model comes after
        // the task that solves it, so it cannot fail first.
        handingOut = false;
        if (firstUnsolved < 0 || result.task < firstUnsolved) {
          firstUnsolved = result.task;
          firstUnsolvedStatus = solveStatus;
        }
      }
      doneCount += copies[result.task];
      if (progress) progress(doneCount, total);
      handOut(worker);
    }
  }

  for (Worker& worker : workers) {
    if (worker.pid <= 0) continue;
    if (status != TableStatus::ok) {
      kill(worker.pid, SIGKILL);
    } else {
      handOut(worker);  // the stop message, if not yet sent
    }
  }
  for (Worker& worker : workers) {
    closeFd(worker.taskFd);
    closeFd(worker.resultFd);
    if (worker.pid > 0) {
      int waitStatus = 0;
      while (waitpid(worker.pid, &waitStatus, 0) < 0 && errno == EINTR) {
      }
      worker.pid = -1;
    }
  }
  fs::remove_all(base, error);
  restoreSignals(saved, stopSignalsCaught);

  if (status == TableStatus::interrupted) {
    failure.message = std::string("interrupted by signal ") + std::to_string(stopSignal) + " (" +
                      strsignal(stopSignal) + ")";
    return status;
  }
  if (status != TableStatus::ok) return status;
  if (firstUnsolved >= 0) {
    failure.period = taskPeriod(firstUnsolved);
    failure.rowIndex = taskRow(firstUnsolved);
    failure.solveStatus = firstUnsolvedStatus;
    failure.message = modelText(firstUnsolved) + ": " + periodSolveStatusText(firstUnsolvedStatus);
    return TableStatus::unsolved;
  }

  table.rows = rows;
  for (int s = 0; s < kPeriods; ++s) table.cost[s].assign(kPermutationRows, 0);
  for (int task = 0; task < total; ++task)
    table.cost[taskPeriod(task)][taskRow(task)] = values[sameModelAs[task]];
  return TableStatus::ok;
}
