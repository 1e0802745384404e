#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "scripts/batch_support.h"
#include "support/test_files.h"

// scripts/batch.sh as a researcher runs it: a batch, a failed run, the same call again.

namespace fs = std::filesystem;

namespace {

// Stands in for mlayout where only the arguments of the runs matter.
const fs::path kRecordingMlayout = kBatchFixtures / "recording_mlayout.sh";

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("batch-test");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(root_ / "instances");
  }
  void TearDown() override { removeScratchFolder(root_); }

  // The shell command that runs the batch script with `program` as MLAYOUT and `environment`
  // (NAME=value words) in its environment, and the program built here as MLAYOUT_PROGRAM, which
  // a stand-in asks for the run options. bash is found before that environment applies.
  static std::string batchCommand(const std::string& arguments,
                                  const std::string& program = MLAYOUT_BINARY,
                                  const std::string& environment = "") {
    return "env MLAYOUT=" + shellQuoted(program) +
           " MLAYOUT_PROGRAM=" + shellQuoted(MLAYOUT_BINARY) + " " + environment +
           " \"$(command -v bash)\" " + shellQuoted(MLAYOUT_BATCH_SCRIPT) + " " + arguments;
  }

  // The batch script in the scratch folder, with the program built here.
  ProgramRun batch(const std::string& arguments, const std::string& environment = "") {
    return runInFolder(root_, batchCommand(arguments, MLAYOUT_BINARY, environment),
                       root_ / "out.txt", root_ / "err.txt");
  }

  // The batch script with the recording stand-in as mlayout, its calls kept in calls.txt.
  ProgramRun recordedBatch(const std::string& arguments) {
    return runInFolder(root_,
                       batchCommand(arguments, kRecordingMlayout.string(),
                                    "MLAYOUT_CALLS=" + shellQuoted((root_ / "calls.txt").string())),
                       root_ / "out.txt", root_ / "err.txt");
  }

  // The calls of the recording stand-in made in folders under `folder`, sorted: runs made at
  // once record their calls in any order.
  std::vector<std::string> recordedCallsUnder(const fs::path& folder) {
    std::vector<std::string> calls;
    const std::string all = readFile(root_ / "calls.txt");
    const std::string prefix = folder.string() + "/";
    size_t start = 0;
    while (start < all.size()) {
      const size_t end = all.find('\n', start);
      const std::string line = all.substr(start, end - start);
      if (line.compare(0, prefix.size(), prefix) == 0) calls.push_back(line);
      start = end == std::string::npos ? all.size() : end + 1;
    }
    std::sort(calls.begin(), calls.end());
    return calls;
  }

  fs::path root_;
};

const char* const kHeader =
    "instance\truns\tbest\tmean\tworst\tsd\tmean_seconds\tmean_evaluations\n";

TEST_F(BatchTest, RunsEveryInstanceAndSeedOnceRetriesTheFailedAndSummarises) {
  // The second instance is broken at first: its runs fail.
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "instances" / "even.txt");
  std::string uneven = readFile(kBatchFixtures / "uneven.txt");
  writeFile(root_ / "instances" / "uneven.txt",
            std::regex_replace(uneven, std::regex("\t20\t"), "\tx\t",
                               std::regex_constants::format_first_only));
  const std::string arguments =
      "--out runs --seeds 1-2 --jobs 2 instances/even.txt instances/uneven.txt";

  ProgramRun result = batch(arguments);
  EXPECT_EQ(result.status, 1);
  for (const char* run : {"uneven/seed-1", "uneven/seed-2"}) {
    EXPECT_NE(result.err.find("batch.sh: the run in " + (root_ / "runs" / run).string() +
                              " did not finish: it ended with exit status 1; see its errors.txt "
                              "(the same call runs it again)"),
              std::string::npos)
        << result.err;
    EXPECT_NE(readFile(root_ / "runs" / run / "errors.txt").find("expected a number, found 'x'"),
              std::string::npos);
  }
  const std::regex evenRow(R"(even\t2\t210\t210\.00\t210\t0\.00\t\d+\.\d\d\t\d+\.00\n)");
  ASSERT_EQ(result.out.substr(0, std::string(kHeader).size()), kHeader) << result.out;
  EXPECT_TRUE(std::regex_match(result.out.substr(std::string(kHeader).size()), evenRow))
      << result.out;
  // Each finished folder is a complete record: the instance, quiet console, no messages.
  for (const char* run : {"even/seed-1", "even/seed-2"}) {
    SCOPED_TRACE(run);
    const fs::path folder = root_ / "runs" / run;
    EXPECT_EQ(readFile(folder / "DATA32_1.txt"), readFile(kBatchFixtures / "even.txt"));
    const std::string console = readFile(folder / "console.txt");
    EXPECT_NE(console.find("CODE TERMINATED CHECK THE RESULTS"), std::string::npos);
    EXPECT_EQ(console.find("num_"), std::string::npos);
    EXPECT_EQ(readFile(folder / "errors.txt"), "");
  }
  const auto evenTimes = replicationLogTimes(root_ / "runs");
  ASSERT_EQ(evenTimes.size(), 2u);

  // Repaired, the same call runs the two failed runs and nothing else; parallel's own ssh
  // login file with ":" (this machine) takes the same way.
  fs::copy_file(kBatchFixtures / "uneven.txt", root_ / "instances" / "uneven.txt",
                fs::copy_options::overwrite_existing);
  writeFile(root_ / "logins", "2/:\n");
  result = batch(arguments + " --sshloginfile logins");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::regex unevenRow(R"(uneven\t2\t210\t210\.00\t210\t0\.00\t\d+\.\d\d\t\d+\.00\n)");
  const std::string rows = result.out.substr(std::string(kHeader).size());
  EXPECT_TRUE(std::regex_match(rows.substr(rows.find("uneven")), unevenRow)) << result.out;
  const auto allTimes = replicationLogTimes(root_ / "runs");
  ASSERT_EQ(allTimes.size(), 4u);
  for (const auto& [run, time] : evenTimes) EXPECT_EQ(allTimes.at(run), time) << run;
  const std::string joblog = readFile(root_ / "runs" / "joblog");
  // A header, then the four first tries and the two retries.
  EXPECT_EQ(std::count(joblog.begin(), joblog.end(), '\n'), 7) << joblog;

  // Once more: nothing runs, the same table comes out.
  const std::string table = result.out;
  result = batch(arguments);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, table);
  EXPECT_EQ(readFile(root_ / "runs" / "joblog"), joblog);
  EXPECT_EQ(replicationLogTimes(root_ / "runs"), allTimes);

  // Another list of runs is refused in that folder.
  result = batch("--out runs --seeds 1-3 --jobs 2 instances/even.txt instances/uneven.txt");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("holds a batch of other instances or seeds"), std::string::npos)
      << result.err;
  EXPECT_EQ(readFile(root_ / "runs" / "joblog"), joblog);

  // Plain mlayout repeats a run in its folder.
  const fs::path again = root_ / "again";
  fs::create_directory(again);
  fs::copy_file(root_ / "runs" / "uneven" / "seed-2" / "DATA32_1.txt", again / "DATA32_1.txt");
  const ProgramRun repeated = runInFolder(again, shellQuoted(MLAYOUT_BINARY) + " --seed 2 --quiet",
                                          "console.txt", "errors.txt");
  ASSERT_EQ(repeated.status, 0) << repeated.err;
  for (const char* name : {"Replication_Seq_Cost.xls", "Best_results.xls", "console.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(maskDurations(readFile(again / name)),
              maskDurations(readFile(root_ / "runs" / "uneven" / "seed-2" / name)));
  }
}

TEST_F(BatchTest, UsageErrorsAndUnusableInstancesStopBeforeAnyRun) {
  struct Case {
    const char* name;
    const char* arguments;
    int status;
    std::string message;
    const char* environment;
  };
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "instances" / "even.txt");
  fs::create_directory(root_ / "other");
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "other" / "even.txt");
  writeFile(root_ / "logins", ":\n");
  // A cluster that takes arrays of at most three tasks, and submits nothing.
  fs::create_directory(root_ / "small-cluster");
  writeFile(root_ / "small-cluster" / "scontrol",
            "#!/bin/sh\necho 'MaxArraySize            = 3'\n");
  writeFile(root_ / "small-cluster" / "sbatch", "#!/bin/sh\nexit 1\n");
  for (const char* tool : {"scontrol", "sbatch"})
    fs::permissions(root_ / "small-cluster" / tool, fs::perms::owner_all);
  const std::string smallCluster = "PATH=" + (root_ / "small-cluster").string() + ":\"$PATH\"";
  // Instances whose runs would go where the batch keeps its own files.
  for (const char* own : {"joblog", "jobs.tsv", "run-options.txt", "slurm", ".batch.lock", "."})
    fs::copy_file(kBatchFixtures / "even.txt", root_ / "instances" / (std::string(own) + ".txt"));
  const Case cases[] = {
      {"no instance", "--out runs --seeds 1-2", 2, "usage: batch.sh --out DIR --seeds A-B", ""},
      {"array cap not a number", "--slurm --out runs --seeds 1-2 --jobs abc instances/even.txt", 2,
       "--jobs with --slurm caps the runs at once: expected a whole number 1 to 999999999, found "
       "'abc'",
       ""},
      {"array cap of 0", "--slurm --out runs --seeds 1-2 --jobs=0 instances/even.txt", 2,
       "--jobs with --slurm caps the runs at once: expected a whole number 1 to 999999999, found "
       "'0'",
       ""},
      {"an instance named as the job log", "--out runs --seeds 1-2 instances/joblog.txt", 1,
       "the instance file 'instances/joblog.txt' would have its runs in " +
           (root_ / "runs" / "joblog").string() + ", the batch's own; rename the instance file",
       ""},
      {"an instance named as the Slurm folder",
       "--slurm --out runs --seeds 1-2 instances/slurm.txt", 1,
       "the instance file 'instances/slurm.txt' would have its runs in " +
           (root_ / "runs" / "slurm").string() + ", the batch's own",
       ""},
      {"an instance named as the list of runs", "--out runs --seeds 1-2 instances/jobs.tsv.txt", 1,
       "would have its runs in " + (root_ / "runs" / "jobs.tsv").string() + ", the batch's own",
       ""},
      {"an instance named as the run options",
       "--out runs --seeds 1-2 instances/run-options.txt.txt", 1,
       "would have its runs in " + (root_ / "runs" / "run-options.txt").string() +
           ", the batch's own",
       ""},
      {"an instance named as the lock", "--out runs --seeds 1-2 instances/.batch.lock.txt", 1,
       "would have its runs in " + (root_ / "runs" / ".batch.lock").string() + ", the batch's own",
       ""},
      {"an instance named as the folder itself", "--out runs --seeds 1-2 instances/..txt", 1,
       "the instance file 'instances/..txt' gives no name for its folder", ""},
      {"no --out", "--seeds 1-2 instances/even.txt", 2, "usage:", ""},
      {"seeds not a range", "--out runs --seeds 1,2 instances/even.txt", 2,
       "--seeds needs A-B, found '1,2'", ""},
      {"seeds backwards", "--out runs --seeds 3-1 instances/even.txt", 2, "runs backwards", ""},
      {"unknown option", "--out runs --seeds 1-2 --fast instances/even.txt", 2,
       "unknown option '--fast'", ""},
      {"option without its value", "--out runs --seeds 1-2 instances/even.txt --iterations", 2,
       "--iterations needs a value", ""},
      {"flag with a value", "--slurm=yes --out runs --seeds 1-2 instances/even.txt", 2,
       "--slurm takes no value", ""},
      {"run option twice",
       "--out runs --seeds 1-2 --rejections 3 --rejections=4 instances/even.txt", 2,
       "--rejections is given twice", ""},
      {"Slurm option without --slurm", "--out runs --seeds 1-2 --task-time 10 instances/even.txt",
       2, "--task-time is for a Slurm job: add --slurm", ""},
      {"ssh logins for Slurm",
       "--slurm --out runs --seeds 1-2 --sshloginfile logins instances/even.txt", 2,
       "--sshloginfile is parallel's", ""},
      {"run option refused by mlayout", "--out runs --seeds 1-2 --run-jobs 0 instances/even.txt", 2,
       "mlayout refuses the run options: mlayout: --jobs: expected a whole number of at least 1, "
       "found '0'",
       ""},
      {"no sbatch", "--slurm --out runs --seeds 1-2 instances/even.txt", 1, "no sbatch on PATH",
       "PATH=/nonexistent"},
      {"more runs than an array takes", "--slurm --out runs --seeds 1-3 instances/even.txt", 1,
       "3 runs are more than this cluster's MaxArraySize (3) allows in one array job",
       smallCluster.c_str()},
      // The instances are checked before the batch takes its folder: no folder is made.
      {"missing instance", "--out runs --seeds 1-2 instances/none.txt", 1,
       "cannot read the instance file 'instances/none.txt'", ""},
      {"two instances of one name", "--out runs --seeds 1-2 instances/even.txt other/even.txt", 1,
       "would share the folder", ""},
      // The run options are those the program lists: without it, or without its list, a run
      // option is not known.
      {"run option without the program", "--out runs --seeds 1-2 --rejections 3 instances/even.txt",
       1,
       "no mlayout to run: put it on PATH or name it in MLAYOUT (it tells the run options, such "
       "as '--rejections')",
       "MLAYOUT=/nonexistent/mlayout"},
      {"run option of a program that lists none",
       "--out runs --seeds 1-2 --rejections 3 instances/even.txt", 1,
       "does not list its run options (mlayout --list-settings), such as '--rejections'",
       "MLAYOUT=true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun result = batch(c.arguments, c.environment);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(root_ / "runs"));
  }
}

// A Slurm batch larger than the cluster's arrays is refused before the runs are judged one by
// one: the runs without their best plan report already make too many, and no summary is asked.
TEST_F(BatchTest, ASlurmBatchPastMaxArraySizeIsRefusedBeforeAnyRunIsJudged) {
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "instances" / "even.txt");
  fs::create_directory(root_ / "small-cluster");
  writeFile(root_ / "small-cluster" / "scontrol",
            "#!/bin/sh\necho 'MaxArraySize            = 3'\n");
  writeFile(root_ / "small-cluster" / "sbatch", "#!/bin/sh\nexit 1\n");
  for (const char* tool : {"scontrol", "sbatch"})
    fs::permissions(root_ / "small-cluster" / tool, fs::perms::owner_all);
  const ProgramRun result = runInFolder(
      root_,
      batchCommand("--slurm --out runs --seeds 1-30 instances/even.txt", kRecordingMlayout.string(),
                   "MLAYOUT_CALLS=" + shellQuoted((root_ / "calls.txt").string()) +
                       " PATH=" + shellQuoted((root_ / "small-cluster").string()) + ":\"$PATH\""),
      root_ / "out.txt", root_ / "err.txt");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("30 runs are more than this cluster's MaxArraySize (3) allows in one "
                            "array job"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(readFile(root_ / "calls.txt").find("[summary]"), std::string::npos)
      << readFile(root_ / "calls.txt");
  EXPECT_FALSE(fs::exists(root_ / "runs"));
}

// A run that did not finish is named with how it ended, its exit status or the signal that
// ended it, and the file that holds what it said: a killed run writes no message, so its
// console is named instead of its empty errors.txt.
TEST_F(BatchTest, ARunThatDidNotFinishIsNamedWithHowItEndedAndWhereToLook) {
  // Stands in for mlayout: each run ends as its instance's name says.
  const fs::path program = root_ / "ending-mlayout.sh";
  writeFile(program,
            "#!/bin/sh\n"
            "case \"$*\" in *absent-DATA32_1.txt* | summary*) exit 1 ;; esac\n"
            "case \"$PWD\" in\n"
            "  */killed/*) echo 'REPLICATION 1 IS COMMENCING'; kill -KILL $$ ;;\n"
            "  */silent/*) kill -KILL $$ ;;\n"
            "  */failing/*) echo 'DATA32_1.txt:3: distances, row 1: bad' >&2; exit 1 ;;\n"
            "esac\n");
  fs::permissions(program, fs::perms::owner_all);
  struct Case {
    const char* instance;
    const char* how;  // what follows "did not finish: "
  };
  const Case cases[] = {
      {"killed",
       "it was ended by signal 9 (KILL); its errors.txt is empty; its console.txt holds what it "
       "printed (the same call runs it again)"},
      {"silent",
       "it was ended by signal 9 (KILL); its errors.txt and console.txt are empty (the same call "
       "runs it again)"},
      {"failing", "it ended with exit status 1; see its errors.txt (the same call runs it again)"},
  };
  std::string instances;
  for (const Case& c : cases) {
    fs::copy_file(kBatchFixtures / "even.txt",
                  root_ / "instances" / (std::string(c.instance) + ".txt"));
    instances += " instances/" + std::string(c.instance) + ".txt";
  }
  const ProgramRun result =
      runInFolder(root_, batchCommand("--out runs --seeds 1-1" + instances, program.string()),
                  root_ / "out.txt", root_ / "err.txt");
  EXPECT_EQ(result.status, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instance);
    EXPECT_NE(result.err.find("batch.sh: the run in " +
                              (root_ / "runs" / c.instance / "seed-1").string() +
                              " did not finish: " + c.how + "\n"),
              std::string::npos)
        << result.err;
  }
}

TEST_F(BatchTest, HelpAndUsageGiveTheNameItIsCalledBy) {
  fs::create_symlink(MLAYOUT_BATCH_SCRIPT, root_ / "mlayout-batch");
  ProgramRun result = runInFolder(root_, "bash mlayout-batch --help", "out.txt", "err.txt");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("  mlayout-batch --out DIR --seeds A-B"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("  mlayout-batch --slurm --out DIR"), std::string::npos);
  EXPECT_EQ(result.out.find("batch.sh"), std::string::npos) << result.out;
  result = runInFolder(root_, "bash mlayout-batch --out runs", "out.txt", "err.txt");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err.rfind("usage: mlayout-batch --out DIR", 0), 0u) << result.err;
}

// The parent of process `pid` (0 when it has ended).
pid_t parentOf(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // "PID (NAME) STATE PPID ...": the name may hold blanks and brackets, the last ')' ends it.
  const size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return 0;
  int parent = 0;
  char state = 0;
  return std::sscanf(stat.c_str() + nameEnd + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

// The most processes of one run at once in `pids`: a run's process with the workers it started.
size_t largestRun(const std::vector<pid_t>& pids) {
  std::map<pid_t, size_t> perRun;
  for (pid_t pid : pids) {
    const pid_t parent = parentOf(pid);
    const bool worker = std::find(pids.begin(), pids.end(), parent) != pids.end();
    ++perRun[worker ? parent : pid];
  }
  size_t largest = 0;
  for (const auto& run : perRun) largest = std::max(largest, run.second);
  return largest;
}

// Each run is one process unless told otherwise: the batch keeps the cores busy with runs, and a
// worker per core in every run on top of that would oversubscribe them. With --run-jobs N every
// run has its N workers. Counted per run: whether the two runs overlap depends on the load.
TEST_F(BatchTest, RunsEveryRunInOneProcessUnlessGivenRunJobs) {
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "instances" / "even.txt");
  fs::copy_file(kBatchFixtures / "uneven.txt", root_ / "instances" / "uneven.txt");
  struct Case {
    const char* options;
    size_t runProcesses;  // at most at once in one run
    size_t processes;     // at most at once: the two runs together
  };
  const Case cases[] = {{"", 1, 2}, {"--run-jobs 2 --jobs 2", 3, 6}};
  int batchNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // Every process below this batch carries this entry in its environment. A sanitizer
    // build's leak check would add a process of its own to each one that ends.
    const std::string tag =
        "MLAYOUT_BATCH_TEST=" + (root_ / std::to_string(++batchNumber)).string();
    const std::string environment = tag + " ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\"";
    std::atomic<bool> done{false};
    size_t peak = 0;
    size_t runPeak = 0;
    std::thread counter([&] {
      while (!done) {
        const std::vector<pid_t> pids = programProcessesWith(MLAYOUT_BINARY, tag);
        peak = std::max(peak, pids.size());
        runPeak = std::max(runPeak, largestRun(pids));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    const ProgramRun result = batch("--out runs-" + std::to_string(batchNumber) + " --seeds 1-1 " +
                                        c.options + " instances/even.txt instances/uneven.txt",
                                    environment);
    done = true;
    counter.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(runPeak, c.runProcesses);
    EXPECT_LE(peak, c.processes);
  }
}

// A run's scratch model file, the model of its best plan, runs to hundreds of megabytes at 30
// to 40 machines: the batch removes it once the run has ended, unless told to keep it.
TEST_F(BatchTest, RemovesEachRunsModelFileUnlessToldToKeepIt) {
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "instances" / "even.txt");
  struct Case {
    const char* options;
    bool kept;
  };
  const Case cases[] = {{"", false}, {"--keep-models ", true}};
  int batchNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path out = root_ / ("runs-" + std::to_string(++batchNumber));
    const ProgramRun result = batch("--out " + out.filename().string() + " --seeds 1-2 " +
                                    c.options + "--replications 1 instances/even.txt");
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* run : {"even/seed-1", "even/seed-2"}) {
      SCOPED_TRACE(run);
      EXPECT_TRUE(fs::exists(out / run / "Best_results.xls"));
      EXPECT_EQ(fs::exists(out / run / "model.lp"), c.kept);
    }
  }
}

TEST_F(BatchTest, TakesAnInstanceFileWhoseNameStartsWithADash) {
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "-x.txt");
  const ProgramRun result = recordedBatch("--out runs --seeds 1-1 -- -x.txt");
  // The stand-in's summary finds no finished run; every run itself succeeded.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.find("batch.sh:"), std::string::npos) << result.err;
  const fs::path folder = root_ / "runs" / "-x" / "seed-1";
  EXPECT_EQ(readFile(folder / "DATA32_1.txt"), readFile(kBatchFixtures / "even.txt"));
  EXPECT_EQ(recordedCallsUnder(root_ / "runs"),
            std::vector<std::string>{
                folder.string() + " [--data] [DATA32_1.txt] [--seed] [1] [--quiet] [--jobs] [1]"});
}

// Ctrl-C in a terminal reaches the whole batch: the run under way stops, and the runs after it
// never start. The batch still names each of them, for what it is.
TEST_F(BatchTest, CtrlCLeavesTheRunsThatNeverStartedNamedSo) {
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "instances" / "even.txt");
  // Runs far longer than the test waits: the first is still under way at the Ctrl-C.
  CommandInGroup batchRun(
      root_,
      batchCommand("--out runs --seeds 1-3 --jobs 1 --replications 100000 instances/even.txt"),
      root_ / "out.txt", root_ / "err.txt");
  ASSERT_TRUE(batchRun.started());
  const fs::path first = root_ / "runs" / "even" / "seed-1";
  for (int wait = 0; wait < 3000 && programProcessesIn(MLAYOUT_BINARY, first).empty(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(programProcessesIn(MLAYOUT_BINARY, first).empty()) << "the first run never started";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  batchRun.interrupt();
  EXPECT_EQ(batchRun.waitForExit(30), 1);
  const std::string err = readFile(root_ / "err.txt");
  EXPECT_NE(err.find("batch.sh: the run in " + first.string() +
                     " did not finish: it was stopped with "
                     "the batch (the job log holds no end of it); "),
            std::string::npos)
      << err;
  for (const char* run : {"even/seed-2", "even/seed-3"}) {
    EXPECT_NE(
        err.find("batch.sh: the run in " + (root_ / "runs" / run).string() + " never started"),
        std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(root_ / "runs" / run));
  }
}

// The run options are those the program lists: a setting it adds goes to every run and into the
// batch's record with no change to the batch, and one it does not list is unknown.
TEST_F(BatchTest, HandsOnTheRunOptionsTheProgramLists) {
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "instances" / "even.txt");
  const fs::path lister = root_ / "lister.sh";
  writeFile(lister,
            "#!/usr/bin/env bash\n"
            "printf -- '--cooling\\tN\\t5\\tanneal\\tthe cooling (default: 5)\\n'\n");
  fs::permissions(lister, fs::perms::owner_all);
  const std::string environment = "MLAYOUT_CALLS=" + shellQuoted((root_ / "calls.txt").string()) +
                                  " MLAYOUT_PROGRAM=" + shellQuoted(lister.string());
  auto listedBatch = [&](const std::string& arguments) {
    return runInFolder(root_, batchCommand(arguments, kRecordingMlayout.string(), environment),
                       root_ / "out.txt", root_ / "err.txt");
  };
  ProgramRun result = listedBatch("--out runs --seeds 1-1 --cooling=3 instances/even.txt");
  EXPECT_EQ(result.err.find("batch.sh:"), std::string::npos) << result.err;
  EXPECT_EQ(recordedCallsUnder(root_ / "runs"),
            std::vector<std::string>{(root_ / "runs" / "even" / "seed-1").string() +
                                     " [--data] [DATA32_1.txt] [--seed] [1] [--quiet] [--jobs] "
                                     "[1] [--cooling] [3]"});
  EXPECT_EQ(readFile(root_ / "runs" / "run-options.txt"), "--cooling 3\n");

  result = listedBatch("--out other --seeds 1-1 --rejections 3 instances/even.txt");
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("unknown option '--rejections'"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(root_ / "other"));
}

// The run options go to every run, each value as one word whatever it holds, in the local batch
// and in the tasks of a Slurm job alike; a batch keeps them, and refuses other values later.
TEST_F(BatchTest, HandsTheRunOptionsToEveryRunOnParallelAndInTheSlurmTasks) {
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "instances" / "even.txt");
  const std::string options =
      "--run-jobs 3 --move-failures 7 --evaluator 'direct milp' --replications=2 "
      "--iterations '$(touch pwned)' --rejections \"it's\" --time-limit 1.5 --level-divisor -4";
  const std::string words =
      "[--quiet] [--jobs] [3] [--evaluator] [direct milp] [--replications] [2] [--iterations] "
      "[$(touch pwned)] [--rejections] [it's] [--time-limit] [1.5] [--level-divisor] [-4] "
      "[--move-failures] [7]";
  auto expectedRuns = [&words](const fs::path& out) {
    std::vector<std::string> runs;
    for (const char* seed : {"1", "2"})
      runs.push_back((out / "even" / ("seed-" + std::string(seed))).string() +
                     " [--data] [DATA32_1.txt] [--seed] [" + seed + "] " + words);
    return runs;
  };

  ProgramRun result = recordedBatch("--out runs --seeds 1-2 " + options + " instances/even.txt");
  EXPECT_EQ(result.err.find("batch.sh:"), std::string::npos) << result.err;
  EXPECT_EQ(recordedCallsUnder(root_ / "runs"), expectedRuns(root_ / "runs"));
  EXPECT_EQ(readFile(root_ / "runs" / "run-options.txt"),
            "--evaluator direct\\ milp\n--replications 2\n--iterations \\$\\(touch\\ pwned\\)\n"
            "--rejections it\\'s\n--time-limit 1.5\n--level-divisor -4\n--move-failures 7\n");

  // The same options in another order and other workers per run are the same batch; another
  // value is not.
  result = recordedBatch(
      "--out runs --seeds 1-2 --run-jobs 2 --level-divisor -4 --time-limit 1.5 --rejections "
      "\"it's\" "
      "--iterations '$(touch pwned)' --replications 2 --evaluator 'direct milp' --move-failures 7 "
      "instances/even.txt");
  EXPECT_EQ(result.err.find("batch.sh:"), std::string::npos) << result.err;
  result =
      recordedBatch("--out runs --seeds 1-2 --evaluator milp --replications=2 instances/even.txt");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("holds a batch run with other run options (see " +
                            (root_ / "runs" / "run-options.txt").string() + ")"),
            std::string::npos)
      << result.err;

  // The Slurm job's script, printed and not submitted: nothing is made.
  result = recordedBatch(
      "--slurm --dry-run --out slurm-runs --seeds 1-2 --jobs 5 --partition short "
      "--account 'our lab' --task-time 1:00:00 --task-mem 2G --sbatch --qos=long " +
      options + " instances/even.txt");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::exists(root_ / "slurm-runs"));
  const std::string script = result.out;
  for (const char* line :
       {"#SBATCH --array=0-1%5\n", "#SBATCH --cpus-per-task=3\n", "#SBATCH --partition=short\n",
        "#SBATCH \"--account=our lab\"\n", "#SBATCH --time=1:00:00\n", "#SBATCH --mem=2G\n",
        "#SBATCH --qos=long\n"})
    EXPECT_NE(script.find(line), std::string::npos) << line << script;
  // Each array task runs the run of the local batch.
  writeFile(root_ / "job.sh", script);
  for (const char* task : {"0", "1"}) {
    const ProgramRun taskRun = runInFolder(
        root_,
        "SLURM_ARRAY_TASK_ID=" + std::string(task) +
            " MLAYOUT_CALLS=" + shellQuoted((root_ / "calls.txt").string()) + " bash job.sh",
        "task-out.txt", "task-err.txt");
    EXPECT_EQ(taskRun.status, 0) << taskRun.err;
  }
  EXPECT_EQ(recordedCallsUnder(root_ / "slurm-runs"), expectedRuns(root_ / "slurm-runs"));
  const ProgramRun noTask =
      runInFolder(root_, "SLURM_ARRAY_TASK_ID=2 bash job.sh", "task-out.txt", "task-err.txt");
  EXPECT_EQ(noTask.status, 1);
  EXPECT_EQ(noTask.err, "no run for array task 2\n");

  for (const auto& entry : fs::recursive_directory_iterator(root_))
    EXPECT_NE(entry.path().filename(), "pwned") << entry.path();
}

}  // namespace
