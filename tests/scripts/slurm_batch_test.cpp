#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <thread>

#include "scripts/batch_support.h"
#include "support/test_files.h"

// scripts/batch.sh --slurm on a real Slurm: a cluster of this machine alone, started for the test
// from the installed Slurm and munge, with everything it keeps in the test's scratch folder, and
// stopped at its end. Where it cannot start (not root, Slurm or munge not installed), the test is
// skipped with the reason.

namespace fs = std::filesystem;

namespace {

class SlurmBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("slurm-batch-test");
    ASSERT_FALSE(root_.empty());
    // The watcher of the cluster stops it should this process end before TearDown.
    cluster_ = root_ / "cluster";
    const ProgramRun start =
        runInFolder(root_,
                    "timeout 120 bash " + shellQuoted(MLAYOUT_SLURM_NODE_SCRIPT) + " start " +
                        shellQuoted(cluster_.string()) + " " + std::to_string(getpid()),
                    "start-out.txt", "start-err.txt");
    if (start.status == 3) GTEST_SKIP() << start.err;
    ASSERT_EQ(start.status, 0) << start.out << start.err;
    fs::create_directory(root_ / "instances");
    for (const char* name : {"even.txt", "uneven.txt"})
      fs::copy_file(kBatchFixtures / name, root_ / "instances" / name);
  }
  void TearDown() override {
    if (!cluster_.empty()) {
      const ProgramRun stop =
          runInFolder(root_,
                      "timeout 120 bash " + shellQuoted(MLAYOUT_SLURM_NODE_SCRIPT) + " stop " +
                          shellQuoted(cluster_.string()),
                      "stop-out.txt", "stop-err.txt");
      EXPECT_EQ(stop.status, 0) << stop.err;
    }
    removeScratchFolder(root_);
  }

  // The batch script on this cluster, with the program built here; it may not take longer than
  // two minutes.
  ProgramRun batch(const std::string& arguments, const std::string& outName = "out.txt",
                   const std::string& errName = "err.txt") {
    return runInFolder(root_,
                       "env SLURM_CONF=" + shellQuoted((cluster_ / "slurm.conf").string()) +
                           " MLAYOUT=" + shellQuoted(MLAYOUT_BINARY) + " timeout 120 bash " +
                           shellQuoted(MLAYOUT_BATCH_SCRIPT) + " " + arguments,
                       outName, errName);
  }

  // Whether the run folder holds a finished run, as the summary judges it.
  bool complete(const fs::path& folder) {
    return runInFolder(root_, shellQuoted(MLAYOUT_BINARY) + " summary " + shellQuoted(folder),
                       "summary-out.txt", "summary-err.txt")
               .status == 0;
  }

  fs::path root_;
  fs::path cluster_;
};

// The job number of a submission, from its first line "submitted N runs as Slurm job J"; the
// rest of the output is left in `rest`.
std::string submittedJob(const std::string& out, const std::string& runs, std::string& rest) {
  std::smatch match;
  if (!std::regex_search(out, match, std::regex("^submitted " + runs + " as Slurm job (\\d+)\n")))
    return "";
  rest = match.suffix();
  return match[1];
}

// The batch of every test here: two seeds of the two instances SetUp copies.
const std::string kRunList = " --seeds 1-2 instances/even.txt instances/uneven.txt";

TEST_F(SlurmBatchTest, RunsTheBatchAsOneArrayJobResumesItAndSummarisesAsTheLocalBatchDoes) {
  // The same batch on GNU parallel, for comparison.
  const ProgramRun local = batch("--out local" + kRunList, "local-out.txt", "local-err.txt");
  ASSERT_EQ(local.status, 0) << local.err;

  // The job's script, printed: nothing is made, nothing submitted.
  ProgramRun dry = batch("--slurm --dry-run --out runs" + kRunList, "dry-out.txt", "dry-err.txt");
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("#SBATCH --array=0-3\n"), std::string::npos) << dry.out;
  EXPECT_FALSE(fs::exists(root_ / "runs"));

  // The batch, one of whose runs is killed while it works, as a lost node or a time limit would
  // leave it.
  const fs::path killed = root_ / "runs" / "uneven" / "seed-2";
  auto submission = std::async(std::launch::async, [this] {
    return batch("--slurm --wait --out runs" + kRunList, "first-out.txt", "first-err.txt");
  });
  bool wasKilled = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(100);
  while (!wasKilled && std::chrono::steady_clock::now() < giveUp &&
         submission.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
    for (const pid_t pid : programProcessesIn(MLAYOUT_BINARY, killed))
      wasKilled = kill(pid, SIGKILL) == 0 || wasKilled;
  }
  const ProgramRun first = submission.get();
  ASSERT_TRUE(wasKilled) << "the run in " << killed << " was never seen at work\n" << first.err;
  EXPECT_EQ(first.status, 1);
  std::string table;
  const std::string firstJob = submittedJob(first.out, "4 runs", table);
  ASSERT_FALSE(firstJob.empty()) << first.out;
  EXPECT_EQ(readFile(root_ / "runs" / "slurm" / (firstJob + ".sh")), dry.out);
  EXPECT_NE(first.err.find("batch.sh: the run in " + killed.string() +
                           " did not finish: it ended without its results; its errors.txt "),
            std::string::npos)
      << first.err;
  // Its errors.txt is empty: it is not the file to look in.
  EXPECT_EQ(first.err.find("see its errors.txt"), std::string::npos) << first.err;
  EXPECT_FALSE(complete(killed));
  const auto finishedTimes = replicationLogTimes(root_ / "runs");
  for (const char* run : {"even/seed-1", "even/seed-2", "uneven/seed-1"}) {
    SCOPED_TRACE(run);
    EXPECT_TRUE(complete(root_ / "runs" / run));
    EXPECT_EQ(readFile(root_ / "runs" / run / "errors.txt"), "");
    // Its scratch model file is removed once it has ended.
    EXPECT_FALSE(fs::exists(root_ / "runs" / run / "model.lp"));
  }

  // The same call again submits the killed run alone.
  dry = batch("--slurm --dry-run --out runs" + kRunList, "dry-out.txt", "dry-err.txt");
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("#SBATCH --array=0-0\n"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("\n  0) run uneven 2 "), std::string::npos) << dry.out;
  const ProgramRun resumed = batch("--slurm --wait --out runs" + kRunList);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(resumed.err, "");
  const std::string resumedJob = submittedJob(resumed.out, "1 run", table);
  ASSERT_FALSE(resumedJob.empty()) << resumed.out;
  EXPECT_EQ(readFile(root_ / "runs" / "slurm" / (resumedJob + ".sh")), dry.out);
  EXPECT_TRUE(complete(killed));
  const auto allTimes = replicationLogTimes(root_ / "runs");
  ASSERT_EQ(allTimes.size(), 4u);
  for (const char* run : {"even/seed-1", "even/seed-2", "uneven/seed-1"})
    EXPECT_EQ(allTimes.at(run), finishedTimes.at(run)) << run;

  // The table is the local batch's, durations aside, in the batch's report and from the summary.
  EXPECT_EQ(maskDurations(table), maskDurations(local.out));
  const ProgramRun slurmSummary = runInFolder(root_, shellQuoted(MLAYOUT_BINARY) + " summary runs",
                                              "summary-out.txt", "summary-err.txt");
  const ProgramRun localSummary = runInFolder(root_, shellQuoted(MLAYOUT_BINARY) + " summary local",
                                              "summary-out.txt", "summary-err.txt");
  EXPECT_EQ(slurmSummary.status, 0) << slurmSummary.err;
  EXPECT_EQ(maskDurations(slurmSummary.out), maskDurations(localSummary.out));

  // Once more: every run is complete, nothing is submitted, the same table comes out.
  const ProgramRun again = batch("--slurm --wait --out runs" + kRunList);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, table);
  EXPECT_EQ(again.err, "batch.sh: every run in " + (root_ / "runs").string() +
                           " is complete: nothing to submit\n");
  EXPECT_EQ(
      std::distance(fs::directory_iterator(root_ / "runs" / "slurm"), fs::directory_iterator()),
      4);  // the two scripts and Slurm's two (empty) message files
}

// Ctrl-C ends the wait and leaves the job to Slurm (held here until a minute from now); the
// same call then knows its job is still queued.
TEST_F(SlurmBatchTest, CtrlCLeavesTheJobInSlurmsQueueAndTheBatchKnowsIt) {
  const std::string cluster = "SLURM_CONF=" + shellQuoted((cluster_ / "slurm.conf").string());
  std::string rest;  // of the submission's output
  CommandInGroup waiting(root_,
                         "env " + cluster + " MLAYOUT=" + shellQuoted(MLAYOUT_BINARY) + " bash " +
                             shellQuoted(MLAYOUT_BATCH_SCRIPT) +
                             " --slurm --wait --sbatch --begin=now+60 --out held" + kRunList,
                         root_ / "held-out.txt", root_ / "held-err.txt");
  ASSERT_TRUE(waiting.started());
  std::string heldJob;
  for (int wait = 0; wait < 3000 && heldJob.empty(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    heldJob = submittedJob(readFile(root_ / "held-out.txt"), "4 runs", rest);
  }
  ASSERT_FALSE(heldJob.empty()) << readFile(root_ / "held-err.txt");
  waiting.interrupt();
  // On a machine loaded by the whole suite the first Ctrl-C has been seen to leave the batch
  // waiting (rarely, never alone); a second one, as a user would press it, must end it the same.
  int status = waiting.waitForExit(30, false);
  if (status == CommandInGroup::kStillRunning) {
    waiting.interrupt();
    status = waiting.waitForExit(30);
  }
  EXPECT_EQ(status, 130);
  EXPECT_EQ(readFile(root_ / "held-err.txt"),
            "batch.sh: job " + heldJob + " goes on in Slurm's queue: scancel " + heldJob +
                " stops it; the same call afterwards reports and resumes\n");
  const ProgramRun queue = runInFolder(root_, cluster + " squeue -h -j " + heldJob + " -o %i",
                                       "queue-out.txt", "queue-err.txt");
  EXPECT_NE(queue.out, "") << queue.err;
  // The batch knows its job is still queued.
  const ProgramRun second = batch("--slurm --wait --out held" + kRunList);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "batch.sh: job " + heldJob +
                            " of this batch is still in Slurm's queue "
                            "(squeue -j " +
                            heldJob + "); call again when it has ended, or scancel " + heldJob +
                            " first\n");
  runInFolder(root_, cluster + " scancel " + heldJob, "queue-out.txt", "queue-err.txt");
}

// A submission that Slurm refuses is shown, and leaves no batch in its folder.
TEST_F(SlurmBatchTest, ASubmissionSlurmRefusesIsShownAndLeavesNoBatch) {
  const ProgramRun refused = batch("--slurm --wait --partition nosuch --out refused" + kRunList);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err.rfind("batch.sh: sbatch refused the job (status 1):\nsbatch: error: ", 0),
            0u)
      << refused.err;
  EXPECT_NE(refused.err.find("Invalid partition name specified"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "refused" / "jobs.tsv"));
  EXPECT_FALSE(fs::exists(root_ / "refused" / "slurm"));
}

}  // namespace
