#include "workers/workers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// Task n of a batch: bytes of every value, a zero byte among them, and every 25th task larger
// than a pipe holds.
std::string taskOf(int n) {
  std::string task = "task " + std::to_string(n) + '\0';
  for (int k = 0; k < 256; ++k) task += static_cast<char>((k * 7 + n) & 0xff);
  if (n % 25 == 0) task += std::string(300000, static_cast<char>(n & 0xff));
  return task;
}

std::vector<std::string> tasksOf(int count) {
  std::vector<std::string> tasks;
  for (int n = 0; n < count; ++n) tasks.push_back(taskOf(n));
  return tasks;
}

// What the workers answer: the task reversed, then its length.
std::string answerOf(const std::string& task) {
  return std::string(task.rbegin(), task.rend()) + std::to_string(task.size());
}

// "pid folder count": who solved a task, where, and how many tasks that worker had solved
// before it.
std::string whoSolves(const std::string&) {
  static int solvedBefore = 0;
  return std::to_string(getpid()) + " " + fs::current_path().string() + " " +
         std::to_string(solvedBefore++);
}

struct Solver {
  pid_t pid;
  std::string folder;
  int solvedBefore;
};

Solver solverOf(const std::string& result) {
  const size_t first = result.find(' ');
  const size_t last = result.rfind(' ');
  return Solver{static_cast<pid_t>(std::stol(result.substr(0, first))),
                result.substr(first + 1, last - first - 1), std::stoi(result.substr(last + 1))};
}

BatchSettings withAffinities(std::vector<int> affinities) {
  BatchSettings batch;
  batch.affinities = std::move(affinities);
  return batch;
}

bool processIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Every test runs with a temporary folder of its own, so that leftovers show.
class WorkerPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("worker-pool-test");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(root_ / "tmp");
    tmpdir_ = std::make_unique<ScopedEnvironmentVariable>("TMPDIR", (root_ / "tmp").string());
  }

  void TearDown() override {
    tmpdir_.reset();
    removeScratchFolder(root_);
  }

  void expectNoLeftovers() { EXPECT_TRUE(fs::is_empty(root_ / "tmp")); }

  fs::path root_;
  std::unique_ptr<ScopedEnvironmentVariable> tmpdir_;
};

TEST_F(WorkerPoolTest, EveryResultArrivesOnceWhateverTheNumberOfWorkers) {
  const std::vector<std::string> tasks = tasksOf(120);
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    std::map<size_t, std::string> results;
    int duplicates = 0;
    PoolFailure failure;
    const PoolStatus status = runTasks(
        jobs, tasks, answerOf,
        [&](size_t task, const std::string& result) {
          duplicates += results.count(task) != 0;
          results[task] = result;
          return true;
        },
        failure);
    ASSERT_EQ(status, PoolStatus::ok) << failure.message;
    EXPECT_EQ(duplicates, 0);
    ASSERT_EQ(results.size(), tasks.size());
    for (size_t n = 0; n < tasks.size(); ++n) EXPECT_EQ(results[n], answerOf(tasks[n])) << n;
    expectNoLeftovers();
  }
}

TEST_F(WorkerPoolTest, WorkersKeepTheirProcessFolderAndStateFromBatchToBatch) {
  WorkerPool pool;
  PoolFailure failure;
  ASSERT_EQ(pool.start(3, whoSolves, failure), PoolStatus::ok) << failure.message;
  EXPECT_EQ(pool.size(), 3);
  std::map<pid_t, std::vector<Solver>> seen;  // by worker, in the order of its answers
  for (int batch = 0; batch < 3; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    int answers = 0;
    ASSERT_EQ(pool.runBatch(
                  tasksOf(30),
                  [&](size_t, const std::string& result) {
                    const Solver solver = solverOf(result);
                    seen[solver.pid].push_back(solver);
                    ++answers;
                    return true;
                  },
                  failure),
              PoolStatus::ok)
        << failure.message;
    EXPECT_EQ(answers, 30);
  }
  EXPECT_LE(seen.size(), 3u);
  std::set<std::string> folders;
  for (const auto& [pid, answers] : seen) {
    EXPECT_NE(pid, getpid());
    for (size_t n = 0; n < answers.size(); ++n) {
      EXPECT_EQ(answers[n].folder, answers[0].folder);
      EXPECT_EQ(answers[n].solvedBefore, static_cast<int>(n));
    }
    EXPECT_EQ(fs::path(answers[0].folder).parent_path().parent_path(), root_ / "tmp");
    EXPECT_TRUE(fs::is_directory(answers[0].folder));
    folders.insert(answers[0].folder);
  }
  EXPECT_EQ(folders.size(), seen.size());

  pool.stop();
  EXPECT_EQ(pool.size(), 0);
  for (const auto& entry : seen) EXPECT_TRUE(processIsGone(entry.first)) << entry.first;
  expectNoLeftovers();
}

TEST_F(WorkerPoolTest, AResultHandlerCanStopHandingOutTasks) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    WorkerPool pool;
    PoolFailure failure;
    ASSERT_EQ(pool.start(jobs, answerOf, failure), PoolStatus::ok) << failure.message;
    std::set<size_t> answered;
    const PoolStatus status = pool.runBatch(
        tasksOf(40),
        [&](size_t task, const std::string&) {
          answered.insert(task);
          return false;
        },
        failure);
    EXPECT_EQ(status, PoolStatus::ok) << failure.message;
    // Only the tasks handed out before the first answer, one per worker, are answered.
    ASSERT_FALSE(answered.empty());
    EXPECT_LE(answered.size(), static_cast<size_t>(jobs));
    EXPECT_LT(*answered.rbegin(), static_cast<size_t>(jobs));

    // The pool takes the next batch as usual.
    int answers = 0;
    EXPECT_EQ(pool.runBatch(
                  tasksOf(10), [&](size_t, const std::string&) { return ++answers > 0; }, failure),
              PoolStatus::ok);
    EXPECT_EQ(answers, 10);
  }
  expectNoLeftovers();
}

TEST_F(WorkerPoolTest, AWorkerThatDiesIsReportedWithTheTaskItHeld) {
  std::vector<std::string> tasks = tasksOf(60);
  tasks[37] = "die";
  WorkerPool pool;
  PoolFailure failure;
  ASSERT_EQ(pool.start(
                3,
                [](const std::string& task) {
                  if (task == "die") kill(getpid(), SIGKILL);
                  return whoSolves(task);
                },
                failure),
            PoolStatus::ok);
  std::set<pid_t> workers;
  const PoolStatus status = pool.runBatch(
      tasks,
      [&](size_t, const std::string& result) {
        workers.insert(solverOf(result).pid);
        return true;
      },
      failure);
  EXPECT_EQ(status, PoolStatus::workerDied);
  EXPECT_EQ(failure.task, 37);
  EXPECT_EQ(failure.message.rfind("worker ", 0), 0u) << failure.message;
  EXPECT_NE(failure.message.find("was ended by signal 9"), std::string::npos) << failure.message;
  // The others are ended with it and the pool takes no further batch.
  EXPECT_EQ(pool.size(), 0);
  for (pid_t pid : workers) EXPECT_TRUE(processIsGone(pid)) << pid;
  expectNoLeftovers();
  EXPECT_EQ(pool.runBatch(
                tasksOf(1), [](size_t, const std::string&) { return true; }, failure),
            PoolStatus::systemError);
}

TEST_F(WorkerPoolTest, ATerminationSignalEndsTheWorkersAndRemovesTheirFolders) {
  struct Case {
    const char* name;
    bool betweenBatches;  // raised after a first batch rather than during one
  };
  const Case cases[] = {{"during a batch", false}, {"between batches", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerPool pool;
    PoolFailure failure;
    ASSERT_EQ(pool.start(2, whoSolves, failure), PoolStatus::ok);
    std::set<pid_t> workers;
    int answers = 0;
    const auto onResult = [&](size_t, const std::string& result) {
      workers.insert(solverOf(result).pid);
      if (++answers == 10 && !c.betweenBatches) raise(SIGTERM);
      return true;
    };
    if (c.betweenBatches) {
      ASSERT_EQ(pool.runBatch(tasksOf(20), onResult, failure), PoolStatus::ok);
      raise(SIGTERM);
    }
    EXPECT_EQ(pool.runBatch(tasksOf(200), onResult, failure), PoolStatus::interrupted);
    EXPECT_EQ(failure.message, "interrupted by signal 15 (Terminated)");
    EXPECT_LT(answers, 200);
    EXPECT_EQ(pool.size(), 0);
    for (pid_t pid : workers) EXPECT_TRUE(processIsGone(pid)) << pid;
    expectNoLeftovers();
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
  }
}

TEST_F(WorkerPoolTest, ATaskGoesToTheWorkerThatHadItsAffinityBefore) {
  WorkerPool pool;
  PoolFailure failure;
  ASSERT_EQ(pool.start(3, whoSolves, failure), PoolStatus::ok) << failure.message;
  // One task at a time, so that every worker is free whenever a task is handed out.
  std::map<int, std::set<pid_t>> solversOf;
  for (int n = 0; n < 12; ++n) {
    const int affinity = n % 3;
    ASSERT_EQ(pool.runBatch(
                  {taskOf(n)},
                  [&](size_t, const std::string& result) {
                    solversOf[affinity].insert(solverOf(result).pid);
                    return true;
                  },
                  failure, withAffinities({affinity})),
              PoolStatus::ok)
        << failure.message;
  }
  std::set<pid_t> all;
  for (const auto& [affinity, pids] : solversOf) {
    EXPECT_EQ(pids.size(), 1u) << "affinity " << affinity;
    all.insert(pids.begin(), pids.end());
  }
  EXPECT_EQ(all.size(), 3u);

  // A batch of one affinity that is larger than the pool still uses every worker.
  std::set<pid_t> busy;
  ASSERT_EQ(pool.runBatch(
                tasksOf(30),
                [&](size_t, const std::string& result) {
                  busy.insert(solverOf(result).pid);
                  return true;
                },
                failure, withAffinities(std::vector<int>(30, 1))),
            PoolStatus::ok);
  EXPECT_EQ(busy, all);
  pool.stop();
  expectNoLeftovers();
}

TEST_F(WorkerPoolTest, ALostWorkerIsReplacedAndItsTaskHandedBack) {
  struct Case {
    const char* name;
    const char* task;  // what task 37 makes its worker do
    const char* why;   // expected in the reason given for the lost task
  };
  const Case cases[] = {
      {"killed", "die", "was ended by signal 9 (Killed)"},
      {"exits", "exit", "exited with status 7"},
      {"hangs", "hang", "held one task longer than 0.5 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> tasks = tasksOf(60);
    tasks[37] = c.task;
    std::vector<std::pair<size_t, std::string>> lost;
    PoolSettings settings;
    settings.taskSeconds = 0.5;
    settings.onLost = [&](size_t task, const std::string& why) { lost.emplace_back(task, why); };
    WorkerPool pool;
    PoolFailure failure;
    ASSERT_EQ(pool.start(
                  3,
                  [](const std::string& task) {
                    if (task == "die") kill(getpid(), SIGKILL);
                    if (task == "exit") _exit(7);
                    if (task == "hang") std::this_thread::sleep_for(std::chrono::hours(1));
                    return whoSolves(task);
                  },
                  failure, settings),
              PoolStatus::ok);
    std::set<size_t> answered;
    std::set<pid_t> workers;
    ASSERT_EQ(pool.runBatch(
                  tasks,
                  [&](size_t task, const std::string& result) {
                    answered.insert(task);
                    workers.insert(solverOf(result).pid);
                    return true;
                  },
                  failure),
              PoolStatus::ok)
        << failure.message;
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].first, 37u);
    EXPECT_EQ(lost[0].second.rfind("worker ", 0), 0u) << lost[0].second;
    EXPECT_NE(lost[0].second.find(c.why), std::string::npos) << lost[0].second;
    EXPECT_EQ(answered.size(), 59u);
    EXPECT_EQ(answered.count(37), 0u);
    EXPECT_EQ(pool.size(), 3);

    // The next batch finds three workers, one of them the replacement: every worker is free
    // when it starts, so its first three tasks go to three processes.
    std::set<pid_t> nextWorkers;
    EXPECT_EQ(pool.runBatch(
                  tasksOf(10),
                  [&](size_t, const std::string& result) {
                    nextWorkers.insert(solverOf(result).pid);
                    return true;
                  },
                  failure),
              PoolStatus::ok);
    EXPECT_EQ(nextWorkers.size(), 3u);
    workers.insert(nextWorkers.begin(), nextWorkers.end());
    EXPECT_GE(workers.size(), 4u);
    pool.stop();
    for (pid_t pid : workers) EXPECT_TRUE(processIsGone(pid)) << pid;
    expectNoLeftovers();
  }
}

// A worker that is killed while it waits for work is found when it is given a task: the write
// to its pipe fails without ending this process (a pool that ends the process on SIGPIPE takes
// that one itself), and the task is handed back.
TEST_F(WorkerPoolTest, AWorkerKilledBetweenBatchesIsReplacedWhenItIsGivenATask) {
  std::vector<size_t> lost;
  PoolSettings settings;
  settings.endProcessOnSignal = true;
  settings.onLost = [&](size_t task, const std::string&) { lost.push_back(task); };
  WorkerPool pool;
  PoolFailure failure;
  ASSERT_EQ(pool.start(1, whoSolves, failure, settings), PoolStatus::ok);
  pid_t worker = -1;
  ASSERT_EQ(pool.runBatch(
                tasksOf(1),
                [&](size_t, const std::string& result) {
                  worker = solverOf(result).pid;
                  return true;
                },
                failure),
            PoolStatus::ok);
  ASSERT_EQ(kill(worker, SIGKILL), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::set<size_t> answered;
  ASSERT_EQ(pool.runBatch(
                tasksOf(5),
                [&](size_t task, const std::string& result) {
                  answered.insert(task);
                  EXPECT_NE(solverOf(result).pid, worker);
                  return true;
                },
                failure),
            PoolStatus::ok)
      << failure.message;
  EXPECT_EQ(lost, std::vector<size_t>{0});
  EXPECT_EQ(answered, (std::set<size_t>{1, 2, 3, 4}));
  pool.stop();
  expectNoLeftovers();
  struct sigaction current {};
  sigaction(SIGPIPE, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST_F(WorkerPoolTest, AWorkerOverTheTimeLimitEndsTheBatchWithoutAHandler) {
  PoolSettings settings;
  settings.taskSeconds = 0.3;
  WorkerPool pool;
  PoolFailure failure;
  ASSERT_EQ(pool.start(
                2,
                [](const std::string& task) {
                  if (task == "hang") std::this_thread::sleep_for(std::chrono::hours(1));
                  return task;
                },
                failure, settings),
            PoolStatus::ok);
  std::vector<std::string> tasks = tasksOf(5);
  tasks[2] = "hang";
  EXPECT_EQ(pool.runBatch(
                tasks, [](size_t, const std::string&) { return true; }, failure),
            PoolStatus::workerDied);
  EXPECT_EQ(failure.task, 2);
  EXPECT_NE(failure.message.find("held one task longer than 0.3 seconds"), std::string::npos)
      << failure.message;
  EXPECT_EQ(pool.size(), 0);
  expectNoLeftovers();
}

// A pool that ends the process on a stop signal, in a child process of the test: the signal
// comes while a batch runs or while the process does work of its own between batches.
TEST_F(WorkerPoolTest, AStopSignalEndsTheProcessWithItsWorkersAndFolders) {
  struct Case {
    const char* name;
    int signalNumber;
    bool betweenBatches;
  };
  const Case cases[] = {{"interrupt during a batch", SIGINT, false},
                        {"terminate between batches", SIGTERM, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      PoolSettings settings;
      settings.endProcessOnSignal = true;
      WorkerPool pool;
      PoolFailure failure;
      if (pool.start(
              2,
              [](const std::string& task) {
                if (task == "slow") std::this_thread::sleep_for(std::chrono::seconds(30));
                return whoSolves(task);
              },
              failure, settings) != PoolStatus::ok)
        _exit(90);
      std::string pids;
      pool.runBatch(
          tasksOf(4),
          [&](size_t, const std::string& result) {
            pids += std::to_string(solverOf(result).pid) + " ";
            return true;
          },
          failure);
      pids += "\n";
      if (write(report[1], pids.data(), pids.size()) != static_cast<ssize_t>(pids.size()))
        _exit(91);
      if (c.betweenBatches) {
        for (;;) {
        }
      }
      pool.runBatch(
          {"slow", "slow"}, [](size_t, const std::string&) { return true; }, failure);
      _exit(92);
    }
    close(report[1]);
    std::string line;
    char byte = 0;
    while (read(report[0], &byte, 1) == 1 && byte != '\n') line += byte;
    close(report[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, c.signalNumber);
    int waitStatus = 0;
    ASSERT_EQ(waitpid(child, &waitStatus, 0), child);
    ASSERT_TRUE(WIFSIGNALED(waitStatus)) << "status " << waitStatus;
    EXPECT_EQ(WTERMSIG(waitStatus), c.signalNumber);
    std::istringstream pids(line);
    pid_t pid = 0;
    int workers = 0;
    while (pids >> pid) {
      ++workers;
      EXPECT_TRUE(processIsGone(pid)) << pid;
    }
    EXPECT_GE(workers, 1);
    expectNoLeftovers();
  }
}

// The folder where the test says which waiting tasks may end; the workers are forked with it set.
std::string releaseFolder;

// A task "wait X ..." waits for the file X in releaseFolder, one that ends in "die" then ends its
// worker; each answers with its own bytes and the worker's pid.
std::string spareSolve(const std::string& task) {
  if (task.rfind("wait ", 0) == 0) {
    const fs::path release = fs::path(releaseFolder) / task.substr(5, task.find(' ', 5) - 5);
    while (!fs::exists(release)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (task.size() >= 3 && task.compare(task.size() - 3, 3, "die") == 0) _exit(3);
  return task + " " + std::to_string(getpid());
}

// A batch waits for its needed tasks only. Spare tasks go to the workers that are free; those
// still in hand when it returns are held over, their workers busy, and their results come to
// onHeldOver with their bytes whenever they arrive; a batch also waits for the held-over tasks
// it is told to. A lost held-over task is reported as such and its worker replaced; stop ends
// workers that hold one.
TEST_F(WorkerPoolTest, SpareTasksAreHeldOverAndTheirResultsComeLater) {
  releaseFolder = root_.string();
  const auto release = [this](const std::string& name) { std::ofstream(root_ / name).put('x'); };
  std::vector<std::string> heldResults;
  std::vector<size_t> lost;
  PoolSettings settings;
  settings.onHeldOver = [&](const std::string& task, const std::string& result) {
    EXPECT_EQ(result.rfind(task + " ", 0), 0u) << result;
    heldResults.push_back(task);
  };
  settings.onLost = [&](size_t task, const std::string&) { lost.push_back(task); };
  WorkerPool pool;
  PoolFailure failure;
  ASSERT_EQ(pool.start(3, spareSolve, failure, settings), PoolStatus::ok) << failure.message;
  const auto awaiting = [](std::string task) {
    return HeldOverFilter([task](const std::string& held) { return held == task; });
  };
  // A batch whose tasks from `needed` on are spare, which also awaits what `awaited` picks.
  const auto spare = [](size_t needed, HeldOverFilter awaited = {}) {
    BatchSettings batch;
    batch.needed = needed;
    batch.awaitHeldOver = std::move(awaited);
    return batch;
  };

  // One needed task and three spare ones, on three workers: the spare tasks take the two free
  // workers at once and the third when the needed one is done.
  std::vector<size_t> answered;
  const auto onResult = [&](size_t task, const std::string&) {
    answered.push_back(task);
    return true;
  };
  const std::vector<std::string> first = {"needed", "wait a", "wait b", "wait c",
                                          "never handed out"};
  ASSERT_EQ(pool.runBatch(first, onResult, failure, spare(1)), PoolStatus::ok) << failure.message;
  EXPECT_EQ(answered, std::vector<size_t>{0});
  EXPECT_EQ(pool.heldOverTasks().size(), 3u);
  std::vector<std::string> held = pool.heldOverTasks();
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, std::vector<std::string>(first.begin() + 1, first.begin() + 4));

  // A batch without tasks that awaits "wait b" returns once it is done, the others still held.
  release("b");
  ASSERT_EQ(pool.runBatch({}, onResult, failure, spare(0, awaiting("wait b"))), PoolStatus::ok)
      << failure.message;
  EXPECT_EQ(heldResults, std::vector<std::string>{"wait b"});
  EXPECT_EQ(pool.heldOverTasks().size(), 2u);

  // Released, the others end during the next batch, which awaits the last of them.
  release("a");
  release("c");
  answered.clear();
  ASSERT_EQ(pool.runBatch({"second"}, onResult, failure, spare(1, awaiting("wait c"))),
            PoolStatus::ok)
      << failure.message;
  EXPECT_EQ(answered, std::vector<size_t>{0});
  while (!pool.heldOverTasks().empty()) {
    ASSERT_EQ(pool.runBatch({}, onResult, failure, spare(0, awaiting("wait a"))), PoolStatus::ok);
  }
  std::sort(heldResults.begin(), heldResults.end());
  EXPECT_EQ(heldResults, held);

  // A held-over task whose worker dies.
  ASSERT_EQ(pool.runBatch({"x", "wait d then die"}, onResult, failure, spare(1)), PoolStatus::ok);
  EXPECT_EQ(pool.heldOverTasks().size(), 1u);
  release("d");
  ASSERT_EQ(pool.runBatch({}, onResult, failure, spare(0, awaiting("wait d then die"))),
            PoolStatus::ok)
      << failure.message;
  EXPECT_EQ(lost, std::vector<size_t>{kHeldOverTask});
  EXPECT_EQ(pool.heldOverTasks().size(), 0u);
  EXPECT_EQ(pool.size(), 3);

  // Stopped while workers hold spare tasks.
  ASSERT_EQ(pool.runBatch({"x", "wait e", "wait f"}, onResult, failure, spare(1)), PoolStatus::ok);
  EXPECT_EQ(pool.heldOverTasks().size(), 2u);
  pool.stop();
  expectNoLeftovers();
}

}  // namespace

namespace {

// A batch that may solve in the calling process does so for the needed tasks that find no
// worker free, the last first, while the workers take them from the first on; each result
// arrives once, and spare tasks held over from earlier batches are neither waited for nor
// disturbed.
TEST_F(WorkerPoolTest, NeededTasksThatFindNoWorkerFreeAreSolvedHere) {
  struct Case {
    const char* name;
    std::vector<std::string> spare;   // held over by the workers first, on two workers
    std::vector<std::string> needed;  // then the batch
    std::vector<size_t> order;        // the order its results arrive in
    std::vector<bool> here;           // whether each needed task was solved in this process
  };
  const Case cases[] = {
      {"every worker holds a spare task",
       {"wait a", "wait b"},
       {"n0", "n1", "n2"},
       {2, 1, 0},
       {true, true, true}},
      // The free worker takes the first task, which waits until the last one solved here ends.
      {"one worker free", {"wait c"}, {"wait d", "n1", "n2"}, {2, 1, 0}, {false, true, true}},
  };
  releaseFolder = root_.string();
  const auto release = [this](const std::string& name) { std::ofstream(root_ / name).put('x'); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerPool pool;
    PoolFailure failure;
    ASSERT_EQ(pool.start(2, spareSolve, failure), PoolStatus::ok) << failure.message;
    std::vector<std::string> first = {"x"};
    first.insert(first.end(), c.spare.begin(), c.spare.end());
    BatchSettings spareBatch;
    spareBatch.needed = 1;
    ASSERT_EQ(pool.runBatch(
                  first, [](size_t, const std::string&) { return true; }, failure, spareBatch),
              PoolStatus::ok);
    ASSERT_EQ(pool.heldOverTasks().size(), c.spare.size());

    std::vector<size_t> order;
    std::vector<std::string> results(c.needed.size());
    BatchSettings batch;
    batch.solveHere = [&](const std::string& task) {
      // The last task solved here lets the workers' waiting task end.
      if (task == "n1" && c.needed[0].rfind("wait ", 0) == 0) release(c.needed[0].substr(5));
      return spareSolve(task);
    };
    ASSERT_EQ(pool.runBatch(
                  c.needed,
                  [&](size_t task, const std::string& result) {
                    order.push_back(task);
                    results[task] = result;
                    return true;
                  },
                  failure, batch),
              PoolStatus::ok)
        << failure.message;
    EXPECT_EQ(order, c.order);
    for (size_t t = 0; t < c.needed.size(); ++t) {
      SCOPED_TRACE(c.needed[t]);
      const std::string here = c.needed[t] + " " + std::to_string(getpid());
      EXPECT_EQ(results[t] == here, c.here[t]) << results[t];
      EXPECT_EQ(results[t].rfind(c.needed[t] + " ", 0), 0u) << results[t];
    }
    EXPECT_EQ(pool.heldOverTasks().size(), c.spare.size());
    pool.stop();
    expectNoLeftovers();
  }
}

}  // namespace
