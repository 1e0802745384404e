#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "fault_runs.h"

// The program as an adversary meets it: a disk that fills, a file size limit, a run killed
// mid-way, Ctrl-C of the commands that compute an optimum, a data file that is a pipe nobody
// writes to, a plan that is no layout. Nothing wrong is reported as right, and nothing is lost
// or left behind that the next command could mistake for its own.

namespace {

using namespace fault_runs;

const fs::path kSmallData = fs::path(MLAYOUT_FIXTURES) / "run_small" / "DATA32_1.txt";

// Waits until `done` holds or `seconds` pass.
template <typename Done>
bool waitFor(Done done, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Whether no process holds the lock of the working folder `work` (none was ever taken, too).
// The lock is a record lock on the whole file: asking who holds it takes nothing.
bool folderLockIsFree(const fs::path& work) {
  const int fd = open((work / ".mlayout.lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  const bool asked = fcntl(fd, F_GETLK, &whole) == 0;
  close(fd);
  return asked && whole.l_type == F_UNLCK;
}

size_t workerFolders(const fs::path& folder) {
  size_t count = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    if (entry.path().filename().string().rfind("mlayout-workers-", 0) == 0) ++count;
  return count;
}

// A disk that fills under the time log: the first entry that cannot be written stops the run
// with "Yazma Hatasi" and one line naming the file, status 1; no flood of messages, no run to
// its end, no empty report.
TEST(RoundTwo, AFullDiskStopsTheRunAtTheFirstTimeLogEntryItCannotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  Scratch scratch;
  // The working folder is a file system of 260 kB.
  if (mount("tmpfs", scratch.work().c_str(), "tmpfs", 0, "size=260k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
  Launch launch;
  launch.arguments = {"--seed", "3", "--jobs", "1"};
  const Outcome outcome = scratch.run(launch, 300);
  umount(scratch.work().c_str());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors,
            "Yazma Hatasi\nFitness_Time.xls: cannot write the result file: No space left on "
            "device\n");
  EXPECT_EQ(outcome.console.find("Best Cost="), std::string::npos);
}

// Under a file size limit, a write past it fails with its message instead of ending the run and
// its workers by SIGXFSZ; their folders go with them.
TEST(RoundTwo, AFileSizeLimitFailsTheWriteWithAMessage) {
  Scratch scratch;
  fs::copy_file(MLAYOUT_EXAMPLE, scratch.work() / "DATA32_1.txt");
  fs::create_directory(scratch.root() / "tmp");
  Launch launch;
  launch.arguments = {"--seed", "1", "--jobs", "3"};
  launch.fileSizeLimit = 100 * 1024;
  launch.fileSizeSignal = true;
  launch.environment = {"TMPDIR=" + (scratch.root() / "tmp").string()};
  const Outcome outcome = scratch.run(launch, 300);
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.errors.find("model.lp: cannot write the model file: File too large"),
            std::string::npos)
      << outcome.errors;
  EXPECT_EQ(workerFolders(scratch.root() / "tmp"), 0u);
}

// A run killed by SIGKILL leaves its workers' folders: the next start of a pool removes those of
// processes that are gone, and no other.
TEST(RoundTwo, TheNextStartRemovesTheWorkerFoldersOfAKilledRun) {
  Scratch scratch;
  fs::copy_file(MLAYOUT_EXAMPLE, scratch.work() / "DATA32_1.txt");
  const fs::path tmp = scratch.root() / "tmp";
  fs::create_directory(tmp);
  Launch run;
  run.arguments = {"--seed", "1", "--jobs", "4", "--quiet"};
  run.environment = {"TMPDIR=" + tmp.string()};
  const pid_t pid = scratch.start(run);
  // Killed once its pool folder is there: its name names its owner from the start.
  ASSERT_TRUE(waitFor([&] { return workerFolders(tmp) > 0; })) << "no worker folder appeared";
  kill(pid, SIGKILL);
  scratch.finish(pid);
  // The folder's lock is the run's own and goes with it; its workers, which end once the run is
  // gone, never hold it.
  ASSERT_TRUE(waitFor([&] { return folderLockIsFree(scratch.work()); }))
      << "the killed run's workers still hold the folder";
  ASSERT_EQ(workerFolders(tmp), 1u);
  // A folder of a process that lives (this test) stays, and so does one that names no owner.
  const std::string alive = "mlayout-workers-" + std::to_string(getpid()) + "-" + [] {
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    for (int n = 3; n <= 22; ++n) fields >> field;
    return field;
  }() + "-alive";
  fs::create_directory(tmp / alive);
  fs::create_directory(tmp / "mlayout-workers-of-nobody");
  Launch cost;
  cost.arguments = {"cost", "--jobs", "2", "0 1 2 3 4 5/0 1 2 3 4 5/0 1 2 3 4 5"};
  cost.environment = run.environment;
  const Outcome costed = scratch.run(cost, 120);
  EXPECT_EQ(costed.status, 0) << costed.errors;
  EXPECT_EQ(workerFolders(tmp), 2u);
  EXPECT_TRUE(fs::exists(tmp / alive));
  EXPECT_TRUE(fs::exists(tmp / "mlayout-workers-of-nobody"));
}

// A run killed before its end leaves no best plan: the one of an earlier run in the folder goes
// at its start, so that summary and report name the folder as unfinished instead of showing the
// old plan beside the new records.
TEST(RoundTwo, ARunKilledBeforeItsEndLeavesNoBestPlanOfAnEarlierRun) {
  Scratch scratch;
  fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
  Launch first;
  first.arguments = {"--seed", "1", "--jobs", "1", "--replications", "1"};
  ASSERT_EQ(scratch.run(first).status, 0);
  ASSERT_TRUE(fs::exists(scratch.work() / "Best_results.xls"));
  Launch second;
  // Short replications, so that the first record comes soon on a loaded machine under the
  // sanitizers too.
  second.arguments = {"--seed",         "2",      "--jobs",       "1", "--trace",
                      "--replications", "100000", "--iterations", "10"};
  second.streams = "second-";
  const pid_t pid = scratch.start(second);
  // Killed once its first record is written, in its second replication.
  ASSERT_TRUE(waitFor([&] {
    return readFile(scratch.root() / "second-stdout").find("REPLICATION 2 IS") != std::string::npos;
  })) << "the run never wrote its first record";
  kill(pid, SIGKILL);
  scratch.finish(pid, 60, "second-");
  EXPECT_NE(readFile(scratch.work() / "Replication_Seq_Cost.xls").find("\t \n\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(scratch.work() / "Best_results.xls"));
  Launch summary;
  summary.arguments = {"summary", "."};
  const Outcome summarised = scratch.run(summary);
  EXPECT_EQ(summarised.status, 1);
  EXPECT_NE(summarised.errors.find("Best_results.xls: cannot be opened"), std::string::npos)
      << summarised.errors;
  Launch report;
  report.arguments = {"report"};
  const Outcome reported = scratch.run(report);
  EXPECT_EQ(reported.status, 1);
  EXPECT_FALSE(fs::exists(scratch.work() / "Best_results.html"));
}

// The console goes out line by line into a file: a run killed mid-way has every line it printed
// up to then, the last one whole.
TEST(RoundTwo, AKilledRunsConsoleHoldsEveryLineItPrinted) {
  Scratch scratch;
  fs::copy_file(MLAYOUT_EXAMPLE, scratch.work() / "DATA32_1.txt");
  Launch launch;
  launch.arguments = {"--seed", "1", "--jobs", "1"};
  const pid_t pid = scratch.start(launch);
  ASSERT_TRUE(waitFor([&] {
    return readFile(scratch.root() / "stdout").find("INITCost=") != std::string::npos;
  })) << "the first replication's initial cost never showed";
  kill(pid, SIGKILL);
  const Outcome outcome = scratch.finish(pid);
  EXPECT_EQ(outcome.console.rfind("REPLICATION 1 IS COMMENCING\n", 0), 0u);
  ASSERT_FALSE(outcome.console.empty());
  EXPECT_EQ(outcome.console.back(), '\n');
}

// Ctrl-C and SIGTERM end `optimum` and `summary --optimum` at once by that signal, as they end
// a run: status 130 or 143 in a shell, no next instance.
TEST(RoundTwo, CtrlCEndsTheOptimumAndTheSummaryAtOnce) {
  // Two finished runs of two instances, whose summary needs the optimum of each.
  Scratch runs;
  fs::copy_file(MLAYOUT_EXAMPLE, runs.work() / "DATA32_1.txt");
  Launch finished;
  finished.arguments = {"--seed", "1", "--evaluator",    "direct",
                        "--jobs", "1", "--replications", "1"};
  ASSERT_EQ(runs.run(finished).status, 0);
  for (const int signal : {SIGINT, SIGTERM}) {
    for (const bool summary : {false, true}) {
      SCOPED_TRACE(std::string(summary ? "summary --optimum" : "optimum") + " " +
                   strsignal(signal));
      Scratch scratch;
      fs::copy_file(MLAYOUT_EXAMPLE, scratch.work() / "DATA32_1.txt");
      for (const char* instance : {"first", "second"}) {
        const fs::path folder = scratch.work() / "runs" / instance / "seed-1";
        fs::create_directories(folder);
        for (const char* file :
             {"DATA32_1.txt", "Replication_Seq_Cost.xls", "Best_results.xls", "Run_settings.txt"})
          fs::copy_file(runs.work() / file, folder / file);
      }
      Launch launch;
      launch.arguments =
          summary ? std::vector<std::string>{"summary", "--optimum", "--jobs", "2", "runs"}
                  : std::vector<std::string>{"optimum", "--jobs", "2"};
      const pid_t pid = scratch.start(launch);
      // Seconds of MILP solves on two workers: the signal comes in the midst of them.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      ASSERT_FALSE(Scratch::ended(pid));
      kill(pid, signal);
      const Outcome outcome = scratch.finish(pid, 60);
      EXPECT_EQ(outcome.signal, signal) << outcome.errors;
      EXPECT_EQ(outcome.errors.find("second"), std::string::npos) << outcome.errors;
      EXPECT_EQ(outcome.console, "");
    }
  }
}

// A data file that is a named pipe nobody writes to: the command waits for a writer, as readers
// of pipes do, without holding the folder: another command may work there meanwhile.
TEST(RoundTwo, ADataPipeWithoutWriterDoesNotHoldTheFolder) {
  Scratch scratch;
  ASSERT_EQ(mkfifo((scratch.work() / "DATA32_1.txt").c_str(), 0600), 0);
  Launch waiting;
  waiting.arguments = {"--seed", "1"};
  waiting.streams = "waiting-";
  const pid_t pid = scratch.start(waiting);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Launch model;
  model.arguments = {"model", "--data", MLAYOUT_EXAMPLE, "0 1 2 3 4 5/0 1 2 3 4 5/0 1 2 3 4 5"};
  const Outcome written = scratch.run(model, 60);
  EXPECT_EQ(written.status, 0) << written.errors;
  EXPECT_TRUE(fs::exists(scratch.work() / "model.lp"));
  kill(pid, SIGTERM);
  scratch.finish(pid, 30, "waiting-");
}

// A plan that is no layout is costed as the search costs its unfinished trials, with a warning
// naming its rows; a plan without solution prints "none", not the largest cost.
TEST(RoundTwo, APlanThatIsNoLayoutIsCostedWithAWarning) {
  Scratch scratch;
  fs::copy_file(MLAYOUT_EXAMPLE, scratch.work() / "DATA32_1.txt");
  Launch launch;
  launch.arguments = {"cost", "--jobs", "1", "0 0 0 0 0 0/0 1 2 3 4 5/0 0 0 0 0 0"};
  const Outcome outcome = scratch.run(launch, 60);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors,
            "mlayout cost: warning: the rows of periods 0 and 2 are not permutations of the "
            "machines: the cost is not that of a layout\n");
}

}  // namespace
