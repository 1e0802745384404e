#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "support/test_files.h"

// scripts/batch.sh as a researcher runs it: a batch, a failed run, the same call again.

namespace fs = std::filesystem;

namespace {

const fs::path kBatchFixtures = fs::path(MLAYOUT_FIXTURES) / "batch";

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("batch-test");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(root_ / "instances");
  }
  void TearDown() override { removeScratchFolder(root_); }

  // The batch script in the scratch folder, with the program built here.
  ProgramRun batch(const std::string& arguments) {
    return runInFolder(root_,
                       "MLAYOUT=" + shellQuoted(MLAYOUT_BINARY) + " bash " +
                           shellQuoted(MLAYOUT_BATCH_SCRIPT) + " " + arguments,
                       root_ / "out.txt", root_ / "err.txt");
  }

  // When each run folder's replication log was last written.
  std::map<std::string, fs::file_time_type> logTimes() {
    std::map<std::string, fs::file_time_type> times;
    for (const char* run : {"even/seed-1", "even/seed-2", "uneven/seed-1", "uneven/seed-2"}) {
      const fs::path log = root_ / "runs" / run / "Replication_Seq_Cost.xls";
      if (fs::exists(log)) times[run] = fs::last_write_time(log);
    }
    return times;
  }

  fs::path root_;
};

const char* const kHeader = "instance\truns\tbest\tmean\tworst\tsd\tmean_seconds\tmean_evaluations\n";

std::string maskDurations(const std::string& text) {
  static const std::regex duration(R"(\d+\.\d{2,3})");
  return std::regex_replace(text, duration, "#");
}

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
                              " did not finish; see its errors.txt"),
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
  const auto evenTimes = logTimes();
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
  const auto allTimes = logTimes();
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
  EXPECT_EQ(logTimes(), allTimes);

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
    const char* message;
  };
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "instances" / "even.txt");
  fs::create_directory(root_ / "other");
  fs::copy_file(kBatchFixtures / "even.txt", root_ / "other" / "even.txt");
  const Case cases[] = {
      {"no instance", "--out runs --seeds 1-2", 2, "usage: batch.sh --out DIR --seeds A-B"},
      {"no --out", "--seeds 1-2 instances/even.txt", 2, "usage:"},
      {"seeds not a range", "--out runs --seeds 1,2 instances/even.txt", 2,
       "--seeds needs A-B, found '1,2'"},
      {"seeds backwards", "--out runs --seeds 3-1 instances/even.txt", 2, "runs backwards"},
      {"unknown option", "--out runs --seeds 1-2 --fast instances/even.txt", 2,
       "unknown option '--fast'"},
      {"missing instance", "--out runs --seeds 1-2 instances/none.txt", 1,
       "cannot read the instance file 'instances/none.txt'"},
      {"two instances of one name", "--out runs --seeds 1-2 instances/even.txt other/even.txt", 1,
       "would share the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun result = batch(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(root_ / "runs" / "joblog"));
    EXPECT_FALSE(fs::exists(root_ / "runs" / "even"));
  }
}

}  // namespace
