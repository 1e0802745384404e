#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "io/io.h"
#include "workers/workers.h"

// Each worker talks to the pool through two pipes: tasks in, results out, each message a 32-bit
// length and that many bytes. The pool hands out one task at a time, so a worker that finishes
// early simply gets the next one; a worker whose task pipe is closed ends.

namespace {

// Larger messages mean a broken pipe protocol, not a task.
constexpr uint32_t kMaxMessageBytes = 1u << 30;

// Set by the handler of SIGINT and SIGTERM while a pool runs.
volatile sig_atomic_t caughtSignal = 0;
int poolsCatchingSignals = 0;

void onStopSignal(int signalNumber) { caughtSignal = signalNumber; }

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

bool writeMessage(int fd, const std::string& message) {
  const uint32_t length = static_cast<uint32_t>(message.size());
  return writeAll(fd, &length, sizeof length) && writeAll(fd, message.data(), message.size());
}

bool readMessage(int fd, std::string& message) {
  uint32_t length = 0;
  if (!readAll(fd, &length, sizeof length) || length > kMaxMessageBytes) return false;
  message.resize(length);
  return readAll(fd, &message[0], length);
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void awaitProcess(pid_t pid, int& waitStatus) {
  while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
}

// How a finished worker process ended, e.g. "was ended by signal 9 (Killed)".
std::string endText(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    const int signalNumber = WTERMSIG(waitStatus);
    return "was ended by signal " + std::to_string(signalNumber) + " (" + strsignal(signalNumber) +
           ")";
  }
  if (WIFEXITED(waitStatus)) return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
  return "ended";
}

std::string interruptedText() {
  return "interrupted by signal " + std::to_string(caughtSignal) + " (" + strsignal(caughtSignal) +
         ")";
}

[[noreturn]] void workerMain(int taskFd, int resultFd, const std::string& folder,
                             const TaskSolver& solve) {
  // The pool decides what a stop signal does to its workers.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  if (chdir(folder.c_str()) != 0) {
    reportError("cannot enter the worker folder %s: %s", folder.c_str(), std::strerror(errno));
    _exit(1);
  }
  // An exception must end the worker here: unwound further, it would run the pool's own code
  // (the copy of the parent's stack that fork gave this process).
  try {
    std::string task;
    while (readMessage(taskFd, task)) {
      if (!writeMessage(resultFd, solve(task))) _exit(1);
    }
  } catch (const std::exception& error) {
    reportError("a worker could not go on: %s", error.what());
    _exit(1);
  } catch (...) {
    reportError("a worker could not go on: an unexpected error");
    _exit(1);
  }
  // What the solves printed goes out before the process ends.
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::startWorker(int number, PoolFailure& failure) {
  const std::string folder = folder_ + "/worker-" + std::to_string(number);
  int taskPipe[2] = {-1, -1};
  int resultPipe[2] = {-1, -1};
  const auto closePipes = [&]() {
    for (int fd : {taskPipe[0], taskPipe[1], resultPipe[0], resultPipe[1]})
      if (fd >= 0) close(fd);
  };
  if (mkdir(folder.c_str(), 0700) != 0 || pipe(taskPipe) != 0 || pipe(resultPipe) != 0) {
    failure.message = "cannot prepare worker " + std::to_string(number) + " in " + folder + ": " +
                      std::strerror(errno);
    closePipes();
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    failure.message = std::string("cannot start a worker process: ") + std::strerror(errno);
    closePipes();
    return false;
  }
  if (pid == 0) {
    // The worker keeps only its own two pipe ends: a copy of another worker's pipe would hide
    // that worker's end from the pool.
    for (Worker& other : workers_) {
      close(other.taskFd);
      close(other.resultFd);
    }
    close(taskPipe[1]);
    close(resultPipe[0]);
    workerMain(taskPipe[0], resultPipe[1], folder, solve_);
  }
  close(taskPipe[0]);
  close(resultPipe[1]);
  Worker worker;
  worker.pid = pid;
  worker.taskFd = taskPipe[1];
  worker.resultFd = resultPipe[0];
  workers_.push_back(worker);
  return true;
}

PoolStatus WorkerPool::start(int jobs, TaskSolver solve, PoolFailure& failure) {
  namespace fs = std::filesystem;
  failure = PoolFailure{};
  if (!folder_.empty()) {
    failure.message = "the worker pool is already running";
    return PoolStatus::systemError;
  }
  if (jobs < 1) jobs = 1;
  solve_ = std::move(solve);

  std::error_code error;
  const fs::path tempRoot = fs::temp_directory_path(error);
  std::string folder = ((error ? fs::path("/tmp") : tempRoot) / "mlayout-workers-XXXXXX").string();
  if (mkdtemp(&folder[0]) == nullptr) {
    failure.message = "cannot create a working folder " + folder + ": " + std::strerror(errno);
    return PoolStatus::systemError;
  }
  folder_ = folder;

  // A worker that dies shows on its result pipe; writing to it must not end the pool's process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &savedPipe_);
  std::fflush(nullptr);  // no buffered output may be copied into the workers

  for (int number = 0; number < jobs; ++number) {
    if (!startWorker(number, failure)) {
      killAll();
      return PoolStatus::systemError;
    }
  }

  // Caught only once the workers are forked: they keep the default dispositions.
  if (poolsCatchingSignals++ == 0) caughtSignal = 0;
  struct sigaction handler {};
  handler.sa_handler = onStopSignal;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = 0;  // no SA_RESTART: poll must return to notice the signal
  sigaction(SIGINT, &handler, &savedInterrupt_);
  sigaction(SIGTERM, &handler, &savedTerminate_);
  signalsCaught_ = true;
  return PoolStatus::ok;
}

PoolStatus WorkerPool::runBatch(const std::vector<std::string>& tasks,
                                const ResultHandler& onResult, PoolFailure& failure,
                                const WaitHandler& onWait) {
  failure = PoolFailure{};
  if (workers_.empty()) {
    failure.message = "the worker pool is not running";
    return PoolStatus::systemError;
  }
  size_t nextTask = 0;
  bool handingOut = true;
  PoolStatus status = PoolStatus::ok;
  std::vector<pollfd> polled;
  std::vector<size_t> polledWorker;
  std::string result;
  while (status == PoolStatus::ok) {
    if (caughtSignal != 0) {
      failure.message = interruptedText();
      status = PoolStatus::interrupted;
      break;
    }
    // A worker that cannot take its task has died; its result pipe shows that.
    for (Worker& worker : workers_) {
      if (worker.task >= 0 || !handingOut || nextTask >= tasks.size()) continue;
      worker.task = static_cast<long>(nextTask);
      writeMessage(worker.taskFd, tasks[nextTask]);
      ++nextTask;
    }
    polled.clear();
    polledWorker.clear();
    for (size_t k = 0; k < workers_.size(); ++k) {
      if (workers_[k].task < 0) continue;
      polled.push_back(pollfd{workers_[k].resultFd, POLLIN, 0});
      polledWorker.push_back(k);
    }
    if (polled.empty()) break;
    const int ready = poll(polled.data(), polled.size(), 1000);
    if (caughtSignal != 0) continue;
    if (ready < 0 && errno != EINTR) {
      failure.message = std::string("cannot wait for the workers: ") + std::strerror(errno);
      status = PoolStatus::systemError;
      break;
    }
    if (ready <= 0) {
      if (onWait) onWait();
      continue;
    }
    for (size_t p = 0; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      const size_t k = polledWorker[p];
      Worker& worker = workers_[k];
      if (!readMessage(worker.resultFd, result)) {
        // The pipe ends when the worker does; a worker still alive broke the message format
        // and is ended here rather than waited for.
        kill(worker.pid, SIGKILL);
        int waitStatus = 0;
        awaitProcess(worker.pid, waitStatus);
        worker.pid = -1;
        if (caughtSignal != 0) {
          failure.message = interruptedText();
          status = PoolStatus::interrupted;
        } else {
          failure.message = "worker " + std::to_string(k) + " " + endText(waitStatus);
          failure.task = worker.task;
          status = PoolStatus::workerDied;
        }
        break;
      }
      const size_t task = static_cast<size_t>(worker.task);
      worker.task = -1;
      if (!onResult(task, result)) handingOut = false;
    }
  }
  if (status != PoolStatus::ok) killAll();
  return status;
}

void WorkerPool::killAll() {
  for (Worker& worker : workers_)
    if (worker.pid > 0) kill(worker.pid, SIGKILL);
  stop();
}

void WorkerPool::stop() {
  if (folder_.empty()) return;
  // A closed task pipe tells an idle worker to end; one that still holds a task is killed.
  for (Worker& worker : workers_) {
    if (worker.pid > 0 && worker.task >= 0) kill(worker.pid, SIGKILL);
    closeFd(worker.taskFd);
    closeFd(worker.resultFd);
  }
  for (Worker& worker : workers_) {
    if (worker.pid <= 0) continue;
    int waitStatus = 0;
    awaitProcess(worker.pid, waitStatus);
    worker.pid = -1;
  }
  workers_.clear();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  folder_.clear();
  sigaction(SIGPIPE, &savedPipe_, nullptr);
  if (signalsCaught_) {
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGTERM, &savedTerminate_, nullptr);
    signalsCaught_ = false;
    --poolsCatchingSignals;
  }
}

PoolStatus runTasks(int jobs, const std::vector<std::string>& tasks, const TaskSolver& solve,
                    const ResultHandler& onResult, PoolFailure& failure,
                    const WaitHandler& onWait) {
  failure = PoolFailure{};
  if (tasks.empty()) return PoolStatus::ok;
  // More workers than tasks would only start and stop.
  if (jobs < 1) jobs = 1;
  if (static_cast<size_t>(jobs) > tasks.size()) jobs = static_cast<int>(tasks.size());
  WorkerPool pool;
  PoolStatus status = pool.start(jobs, solve, failure);
  if (status != PoolStatus::ok) return status;
  status = pool.runBatch(tasks, onResult, failure, onWait);
  pool.stop();
  return status;
}
