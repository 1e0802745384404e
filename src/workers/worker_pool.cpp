#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The pools' folders under TMPDIR begin with this; their names name the process that made them,
// so that a later pool can remove those of processes that were killed before they could remove
// their own.
constexpr const char* kPoolFolderPrefix = "mlayout-workers-";

// The start time of process `pid` in clock ticks since boot (field 22 of /proc/PID/stat), or ""
// when it cannot be read: with the pid it names one process, whatever pid is reused later.
std::string processStartTime(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return "";
  // The command name in parentheses may hold blanks: the fields after it are counted from ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  for (int n = 3; n <= 22 && fields >> field; ++n)
    if (n == 22) return field;
  return "";
}

// The name of a pool folder names its owner, "mlayout-workers-PID-START-XXXXXX" (START the
// owner's start time), so that a process killed at any moment after making it leaves a folder
// whose owner can be told. The start time tells a later process of the same pid apart.
std::string poolFolderTemplate() {
  return std::string(kPoolFolderPrefix) + std::to_string(getpid()) + "-" +
         processStartTime(getpid()) + "-XXXXXX";
}

// Removes the pool folders of this user under `root` whose owner process is gone. A folder
// whose name names no owner is left alone.
void removeAbandonedFolders(const std::filesystem::path& root) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.rfind(kPoolFolderPrefix, 0) != 0) continue;
    struct stat status {};
    if (lstat(entry->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != geteuid())
      continue;
    long pid = 0;
    unsigned long long started = 0;
    int used = 0;
    const std::string owner = name.substr(std::strlen(kPoolFolderPrefix));
    if (std::sscanf(owner.c_str(), "%ld-%llu-%n", &pid, &started, &used) != 2 || used == 0 ||
        pid <= 0)
      continue;
    const bool alive = kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    if (alive && processStartTime(static_cast<pid_t>(pid)) == std::to_string(started)) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry->path(), ignored);
  }
}

// Larger messages mean a broken pipe protocol, not a task.
constexpr uint32_t kMaxMessageBytes = 1u << 30;

// Set by the handler of SIGINT and SIGTERM while a pool runs.
volatile sig_atomic_t caughtSignal = 0;
int poolsCatchingSignals = 0;

void onStopSignal(int signalNumber) { caughtSignal = signalNumber; }

// The signals whose default ends the process that a pool that ends the process handles: a stop
// (SIGINT, SIGTERM), a closed terminal (SIGHUP) and a closed output (SIGPIPE).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kEndingSignals) sigaddset(&set, signalNumber);
  return set;
}

// Holds those signals back while it lives: the pool's bookkeeping of its processes and folders
// (forks, reaping, removal) is never seen half done by a handler.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    const sigset_t held = endingSignals();
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Removes the entries of a worker folder and the folder, with system calls only: this runs in a
// signal handler, where nothing may allocate. A worker writes plain files in its folder; an
// empty folder among them is removed too.
void removeFolderFromSignal(const char* path) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char entries[4096];
    for (;;) {
      const long got = syscall(SYS_getdents64, fd, entries, sizeof entries);
      if (got <= 0) break;
      // Each entry: inode (8 bytes), offset (8), record length (2), type (1), then the name.
      for (long at = 0; at < got;) {
        uint16_t length = 0;
        std::memcpy(&length, entries + at + 16, sizeof length);
        const char* name = entries + at + 19;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
            unlinkat(fd, name, 0) != 0)
          unlinkat(fd, name, AT_REMOVEDIR);
        if (length == 0) break;
        at += length;
      }
    }
    close(fd);
  }
  rmdir(path);
}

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

// A task for a worker that has died meets a closed pipe: the write fails, and the SIGPIPE it
// raises is held back and taken here, so that it does not end the pool's process. The process
// keeps its own disposition of SIGPIPE for everything else (a closed standard output, above
// all).
bool writeTask(int fd, const std::string& task) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t saved;
  sigprocmask(SIG_BLOCK, &pipeSignal, &saved);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const bool written = writeMessage(fd, task);
  // A SIGPIPE that was pending before the write is not the pool's to take.
  if (!written && errno == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return written;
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

// interrupted, `failure` naming the stop signal caught.
PoolStatus interruption(PoolFailure& failure) {
  failure.message = interruptedText();
  failure.signal = caughtSignal;
  return PoolStatus::interrupted;
}

[[noreturn]] void workerMain(int taskFd, int resultFd, const std::string& folder,
                             const TaskSolver& solve, pid_t parent) {
  // The pool decides what a stop signal does to its workers; they were forked with the
  // signals held. A worker ends with the pool's process, however that ends.
  for (int signalNumber : kEndingSignals) signal(signalNumber, SIG_DFL);
  const sigset_t held = endingSignals();
  sigprocmask(SIG_UNBLOCK, &held, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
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

WorkerPool* WorkerPool::processEnding_ = nullptr;

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::endProcessOnSignal(int signalNumber) {
  // Only system calls from here on: the process may be anywhere, also inside malloc.
  WorkerPool* pool = processEnding_;
  if (pool != nullptr) {
    for (Worker& worker : pool->workers_)
      if (worker.pid > 0) kill(worker.pid, SIGKILL);
    // Reaped before their folders go, so that no worker writes in them any more.
    for (Worker& worker : pool->workers_) {
      if (worker.pid <= 0) continue;
      while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    for (Worker& worker : pool->workers_)
      if (!worker.folder.empty()) removeFolderFromSignal(worker.folder.c_str());
    // The pool's own folder held the worker folders, gone now.
    removeFolderFromSignal(pool->folder_.c_str());
  }
  // Ended by the signal itself once the handler returns, as without a pool.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

bool WorkerPool::startWorker(size_t number, PoolFailure& failure) {
  if (number == workers_.size()) workers_.emplace_back();
  Worker& worker = workers_[number];
  worker = Worker{};
  worker.folder = folder_ + "/worker-" + std::to_string(number);
  int taskPipe[2] = {-1, -1};
  int resultPipe[2] = {-1, -1};
  const auto closePipes = [&]() {
    for (int fd : {taskPipe[0], taskPipe[1], resultPipe[0], resultPipe[1]})
      if (fd >= 0) close(fd);
  };
  if (mkdir(worker.folder.c_str(), 0700) != 0 || pipe(taskPipe) != 0 || pipe(resultPipe) != 0) {
    failure.message = "cannot prepare worker " + std::to_string(number) + " in " + worker.folder +
                      ": " + std::strerror(errno);
    closePipes();
    return false;
  }
  std::fflush(nullptr);  // no buffered output may be copied into the worker
  const pid_t parent = getpid();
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
      if (&other == &worker) continue;
      if (other.taskFd >= 0) close(other.taskFd);
      if (other.resultFd >= 0) close(other.resultFd);
    }
    close(taskPipe[1]);
    close(resultPipe[0]);
    workerMain(taskPipe[0], resultPipe[1], worker.folder, solve_, parent);
  }
  close(taskPipe[0]);
  close(resultPipe[1]);
  worker.pid = pid;
  worker.taskFd = taskPipe[1];
  worker.resultFd = resultPipe[0];
  return true;
}

PoolStatus WorkerPool::start(int jobs, TaskSolver solve, PoolFailure& failure,
                             PoolSettings settings) {
  namespace fs = std::filesystem;
  failure = PoolFailure{};
  if (!folder_.empty()) {
    failure.message = "the worker pool is already running";
    return PoolStatus::systemError;
  }
  if (settings.endProcessOnSignal && processEnding_ != nullptr) {
    failure.message = "another worker pool already ends the process on a stop signal";
    return PoolStatus::systemError;
  }
  if (jobs < 1) jobs = 1;
  solve_ = std::move(solve);
  settings_ = std::move(settings);

  // Held until the handlers are in place: a signal that comes meanwhile is handled then.
  StopSignalsHeld held;
  std::error_code error;
  fs::path tempRoot = fs::temp_directory_path(error);
  if (error) tempRoot = "/tmp";
  removeAbandonedFolders(tempRoot);
  std::string folder = (tempRoot / poolFolderTemplate()).string();
  if (mkdtemp(&folder[0]) == nullptr) {
    failure.message = "cannot create a working folder " + folder + ": " + std::strerror(errno);
    return PoolStatus::systemError;
  }
  folder_ = folder;

  // Sized once: a signal handler may walk the workers at any time after this.
  workers_.reserve(static_cast<size_t>(jobs));
  for (int number = 0; number < jobs; ++number) {
    if (!startWorker(static_cast<size_t>(number), failure)) {
      killAll();
      return PoolStatus::systemError;
    }
  }

  // Caught only once the workers are forked: they keep the default dispositions.
  struct sigaction handler {};
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = 0;  // no SA_RESTART: poll must return to notice the signal
  caughtSignalCount_ = 0;
  const auto take = [this](int signalNumber, const struct sigaction& action) {
    caughtSignals_[caughtSignalCount_] = signalNumber;
    sigaction(signalNumber, &action, &savedDispositions_[caughtSignalCount_]);
    ++caughtSignalCount_;
  };
  if (settings_.endProcessOnSignal) {
    processEnding_ = this;
    handler.sa_handler = endProcessOnSignal;
    // One signal stops the others from running the handler a second time.
    handler.sa_mask = endingSignals();
    for (int signalNumber : kEndingSignals) take(signalNumber, handler);
  } else {
    if (poolsCatchingSignals++ == 0) caughtSignal = 0;
    handler.sa_handler = onStopSignal;
    take(SIGINT, handler);
    take(SIGTERM, handler);
    // A closed standard error (the progress display) must not end the pool's process either.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    take(SIGPIPE, ignore);
  }
  signalsCaught_ = true;
  return PoolStatus::ok;
}

long WorkerPool::freeWorkerFor(int affinity) const {
  long fresh = -1;
  long fewest = -1;
  for (size_t k = 0; k < workers_.size(); ++k) {
    const Worker& worker = workers_[k];
    if (busy(worker) || worker.pid <= 0) continue;
    if (affinity < 0) return static_cast<long>(k);
    const std::vector<int>& seen = worker.affinities;
    if (std::find(seen.begin(), seen.end(), affinity) != seen.end()) return static_cast<long>(k);
    if (seen.empty() && fresh < 0) fresh = static_cast<long>(k);
    if (fewest < 0 || seen.size() < workers_[static_cast<size_t>(fewest)].affinities.size())
      fewest = static_cast<long>(k);
  }
  return fresh >= 0 ? fresh : fewest;
}

PoolStatus WorkerPool::loseWorker(size_t number, const std::string& why, PoolFailure& failure) {
  const size_t task =
      workers_[number].heldOver ? kHeldOverTask : static_cast<size_t>(workers_[number].task);
  const std::string message = "worker " + std::to_string(number) + " " + why;
  if (!settings_.onLost) {
    failure.message = message;
    failure.task = task == kHeldOverTask ? -1 : static_cast<long>(task);
    return PoolStatus::workerDied;
  }
  {
    StopSignalsHeld held;
    Worker& worker = workers_[number];
    if (worker.pid > 0) {
      kill(worker.pid, SIGKILL);
      int waitStatus = 0;
      awaitProcess(worker.pid, waitStatus);
      worker.pid = -1;
    }
    closeFd(worker.taskFd);
    closeFd(worker.resultFd);
    std::error_code ignored;
    std::filesystem::remove_all(worker.folder, ignored);
    if (!startWorker(number, failure)) return PoolStatus::systemError;
  }
  settings_.onLost(task, message);
  return PoolStatus::ok;
}

PoolStatus WorkerPool::runBatch(const std::vector<std::string>& tasks,
                                const ResultHandler& onResult, PoolFailure& failure,
                                const BatchSettings& batch) {
  failure = PoolFailure{};
  if (workers_.empty()) {
    failure.message = "the worker pool is not running";
    return PoolStatus::systemError;
  }
  Batch running(tasks, onResult, batch);
  return serve(running, failure);
}

std::vector<std::string> WorkerPool::heldOverTasks() const {
  std::vector<std::string> tasks;
  for (const Worker& worker : workers_)
    if (worker.heldOver) tasks.push_back(worker.heldTask);
  return tasks;
}

PoolStatus WorkerPool::serve(Batch& batch, PoolFailure& failure) {
  PoolStatus status = PoolStatus::ok;
  std::vector<pollfd> polled;
  std::vector<size_t> polledWorker;
  while (status == PoolStatus::ok) {
    if (stopCaught()) {
      status = interruption(failure);
      break;
    }
    handOutTasks(batch);
    status = solveLeftHere(batch, polled, polledWorker, failure);
    if (status != PoolStatus::ok) break;
    if (!batchWaiting(batch)) break;
    listBusyWorkers(polled, polledWorker);
    if (polled.empty()) break;
    const int ready = poll(polled.data(), polled.size(), pollMilliseconds());
    if (stopCaught()) continue;
    if (ready < 0 && errno != EINTR) {
      failure.message = std::string("cannot wait for the workers: ") + std::strerror(errno);
      status = PoolStatus::systemError;
      break;
    }
    for (size_t p = 0; p < polled.size() && status == PoolStatus::ok; ++p) {
      const size_t number = polledWorker[p];
      if (polled[p].revents != 0) {
        status = takeResult(batch, number, failure);
      } else if (overran(number)) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", settings_.taskSeconds);
        status = loseWorker(number, std::string("held one task longer than ") + limit + " seconds",
                            failure);
      }
    }
    if (ready == 0 && status == PoolStatus::ok && batch.settings.onWait) batch.settings.onWait();
  }
  if (status != PoolStatus::ok) {
    killAll();
    return status;
  }
  holdOverSpareTasks(batch);
  return status;
}

PoolStatus WorkerPool::solveLeftHere(Batch& batch, std::vector<pollfd>& polled,
                                     std::vector<size_t>& polledWorker, PoolFailure& failure) {
  if (!batch.settings.solveHere) return PoolStatus::ok;
  while (batch.handingOut && batch.nextTask < batch.neededLeft) {
    // Results that came meanwhile free their workers for the next tasks first.
    listBusyWorkers(polled, polledWorker);
    if (!polled.empty() && poll(polled.data(), polled.size(), 0) > 0) {
      for (size_t p = 0; p < polled.size(); ++p) {
        if (polled[p].revents == 0) continue;
        const PoolStatus status = takeResult(batch, polledWorker[p], failure);
        if (status != PoolStatus::ok) return status;
      }
      handOutTasks(batch);
      continue;
    }
    if (stopCaught()) return interruption(failure);
    const size_t task = --batch.neededLeft;
    const std::string result = batch.settings.solveHere(batch.tasks[task]);
    if (batch.onResult && !batch.onResult(task, result)) batch.handingOut = false;
  }
  return PoolStatus::ok;
}

void WorkerPool::handOutTasks(Batch& batch) {
  const std::vector<int>& affinities = batch.settings.affinities;
  const bool withAffinities = affinities.size() == batch.tasks.size();
  // A worker that cannot take its task has died; its result pipe shows that.
  while (batch.handingOut && batch.nextTask < batch.tasks.size()) {
    // The needed tasks solved in this process are passed over.
    if (batch.nextTask == batch.neededLeft) batch.nextTask = batch.needed;
    if (batch.nextTask >= batch.tasks.size()) break;
    const size_t next = batch.nextTask;
    const long k = freeWorkerFor(withAffinities ? affinities[next] : -1);
    if (k < 0) break;
    Worker& worker = workers_[static_cast<size_t>(k)];
    worker.task = static_cast<long>(next);
    worker.taskStart = monotonicSeconds();
    if (withAffinities && std::find(worker.affinities.begin(), worker.affinities.end(),
                                    affinities[next]) == worker.affinities.end())
      worker.affinities.push_back(affinities[next]);
    writeTask(worker.taskFd, batch.tasks[next]);
    ++batch.nextTask;
  }
}

bool WorkerPool::batchWaiting(const Batch& batch) const {
  // Called once the free workers have taken what spare tasks they could: the spare tasks in
  // hand when nothing else is left are held over, not waited for.
  if (batch.handingOut && batch.nextTask < batch.neededLeft) return true;
  const HeldOverFilter& awaitHeldOver = batch.settings.awaitHeldOver;
  for (const Worker& worker : workers_)
    if ((worker.task >= 0 && static_cast<size_t>(worker.task) < batch.needed) ||
        (worker.heldOver && awaitHeldOver && awaitHeldOver(worker.heldTask)))
      return true;
  return false;
}

void WorkerPool::listBusyWorkers(std::vector<pollfd>& polled,
                                 std::vector<size_t>& polledWorker) const {
  polled.clear();
  polledWorker.clear();
  for (size_t k = 0; k < workers_.size(); ++k) {
    if (!busy(workers_[k])) continue;
    polled.push_back(pollfd{workers_[k].resultFd, POLLIN, 0});
    polledWorker.push_back(k);
  }
}

int WorkerPool::pollMilliseconds() const {
  if (settings_.taskSeconds <= 0.0) return 1000;
  double earliestStart = -1.0;
  for (const Worker& worker : workers_)
    if (busy(worker) && (earliestStart < 0.0 || worker.taskStart < earliestStart))
      earliestStart = worker.taskStart;
  const double left = earliestStart + settings_.taskSeconds - monotonicSeconds();
  return static_cast<int>(std::clamp(std::ceil(left * 1000.0), 0.0, 1000.0));
}

PoolStatus WorkerPool::takeResult(Batch& batch, size_t number, PoolFailure& failure) {
  Worker& worker = workers_[number];
  if (!readMessage(worker.resultFd, batch.result)) return endBrokenWorker(number, failure);
  if (worker.heldOver) {
    worker.heldOver = false;
    const std::string task = std::move(worker.heldTask);
    worker.heldTask.clear();
    if (settings_.onHeldOver) settings_.onHeldOver(task, batch.result);
    return PoolStatus::ok;
  }
  const size_t task = static_cast<size_t>(worker.task);
  worker.task = -1;
  if (batch.onResult && !batch.onResult(task, batch.result)) batch.handingOut = false;
  return PoolStatus::ok;
}

PoolStatus WorkerPool::endBrokenWorker(size_t number, PoolFailure& failure) {
  // The pipe ends when the worker does; a worker still alive broke the message format and is
  // ended here rather than waited for.
  Worker& worker = workers_[number];
  int waitStatus = 0;
  {
    StopSignalsHeld held;
    kill(worker.pid, SIGKILL);
    awaitProcess(worker.pid, waitStatus);
    worker.pid = -1;
  }
  if (stopCaught()) return interruption(failure);
  return loseWorker(number, endText(waitStatus), failure);
}

bool WorkerPool::overran(size_t number) const {
  return settings_.taskSeconds > 0.0 &&
         monotonicSeconds() - workers_[number].taskStart >= settings_.taskSeconds;
}

void WorkerPool::holdOverSpareTasks(const Batch& batch) {
  for (Worker& worker : workers_) {
    if (worker.task < 0) continue;
    worker.heldOver = true;
    worker.heldTask = batch.tasks[static_cast<size_t>(worker.task)];
    worker.task = -1;
  }
}

bool WorkerPool::stopCaught() const { return caughtSignal != 0 && !settings_.endProcessOnSignal; }

void WorkerPool::killAll() {
  for (Worker& worker : workers_)
    if (worker.pid > 0) kill(worker.pid, SIGKILL);
  stop();
}

void WorkerPool::stop() {
  if (folder_.empty()) return;
  // A signal that comes meanwhile is handled once the dispositions are restored: by then no
  // worker and no folder is left.
  StopSignalsHeld held;
  // A closed task pipe tells an idle worker to end; one that still holds a task is killed.
  for (Worker& worker : workers_) {
    if (worker.pid > 0 && busy(worker)) kill(worker.pid, SIGKILL);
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
  if (signalsCaught_) {
    for (size_t n = 0; n < caughtSignalCount_; ++n)
      sigaction(caughtSignals_[n], &savedDispositions_[n], nullptr);
    signalsCaught_ = false;
    if (settings_.endProcessOnSignal) {
      processEnding_ = nullptr;
    } else {
      --poolsCatchingSignals;
    }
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
  BatchSettings batch;
  batch.onWait = onWait;
  status = pool.runBatch(tasks, onResult, failure, batch);
  pool.stop();
  return status;
}
