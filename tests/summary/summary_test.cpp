#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "data/instance.h"
#include "data/instance_text.h"
#include "summary/summary.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = MLAYOUT_FIXTURES;

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A replication log of ten records: every record costs `cost` + 10 but the fifth, which costs
// `cost`; each record took `seconds` and `evaluations`. `records` fewer than ten make the log of
// a run that did not finish.
std::string replicationLog(int cost, const std::string& seconds, int evaluations, int records = 10,
                           const std::string& plan =
                               "0\t1\t2\t3\t4\t5\t\n1\t0\t2\t3\t4\t5\t\n"
                               "1\t0\t2\t3\t5\t4\t\n") {
  std::string text;
  for (int n = 0; n < records; ++n) {
    text += plan + "\n";
    text += std::to_string(n == 4 ? cost : cost + 10) + "\t " + seconds + "\t " +
            std::to_string(evaluations) + "\t \n\n";
  }
  return text;
}

// The best plan report of a run whose best record is one of replicationLog's: its plan (the
// fifth record's, the same as every record's) and its cost as the final objective; no
// variables.
std::string bestResults(int cost) {
  return "BEST SEQUENCE\n0\t1\t2\t3\t4\t5\t\n1\t0\t2\t3\t4\t5\t\n1\t0\t2\t3\t5\t4\t\n\n"
         "BINARY VARIABLES\nY (BINARY)\nUS (BINARY)\nZ (BINARY)\n\nINTEGER VARIABLES\n"
         "F (INTEGER)\nH (INTEGER)\nZZ (INTEGER)\nW (INTEGER)\n\nOBJECTIVE VALUE\n" +
         std::to_string(cost) + "\t";
}

// A scratch folder whose "runs" folder the tests fill with run folders.
class SummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("summary-test");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "runs");
    fs::create_directory(root_ / "tmp");
  }
  void TearDown() override { removeScratchFolder(root_); }

  // A finished run in runs/`folder`, its best record costing `cost`, its settings naming the
  // MILP as its evaluator.
  void addRun(const std::string& folder, int cost, const std::string& seconds, int evaluations,
              const fs::path& data = {}) {
    const fs::path run = root_ / "runs" / folder;
    fs::create_directories(run);
    writeFile(run / "Replication_Seq_Cost.xls", replicationLog(cost, seconds, evaluations));
    writeFile(run / "Best_results.xls", bestResults(cost));
    writeFile(run / "Run_settings.txt", "evaluator milp\nseed 1\nreplications 10\n");
    if (!data.empty()) fs::copy_file(data, run / "DATA32_1.txt");
  }

  // `mlayout COMMAND ARGUMENTS`, run in the scratch folder.
  ProgramRun program(const std::string& command, const std::string& arguments) {
    return runInFolder(root_,
                       "TMPDIR=" + shellQuoted((root_ / "tmp").string()) + " " +
                           shellQuoted(MLAYOUT_BINARY) + " " + command + " " + arguments,
                       root_ / "out.txt", root_ / "err.txt");
  }
  ProgramRun summary(const std::string& arguments) { return program("summary", arguments); }

  fs::path root_;
};

// The rows are worked out by hand from the records: alpha's results are 250, 240 and 270 (mean
// 253.33, sd sqrt(466.67 / 2) = 15.28), its runs took 12.5, 10 and 15 seconds and 1000, 1100
// and 1300 evaluations; beta has a run one folder deeper, 500 and 510 (sd sqrt(50) = 7.07);
// gamma has one run, so no sd.
const char* const kTable =
    "instance\truns\tbest\tmean\tworst\tsd\tmean_seconds\tmean_evaluations\n"
    "alpha\t3\t240\t253.33\t270\t15.28\t12.50\t1133.33\n"
    "beta\t2\t500\t505.00\t510\t7.07\t25.00\t600.00\n"
    "gamma\t1\t42\t42.00\t42\t-\t1.00\t30.00\n";

TEST_F(SummaryTest, TableOfHandMadeRunsLeavesOutAndNamesTheUnfinishedOnes) {
  addRun("alpha/seed-1", 250, "1.25", 100);
  addRun("alpha/seed-2", 240, "1.00", 110);
  addRun("alpha/seed-3", 270, "1.50", 130);
  addRun("beta/seed-1", 500, "2.00", 50);
  addRun("archive/beta/seed-1", 510, "3.00", 70);
  addRun("gamma/seed-1", 42, "0.10", 3);
  fs::create_directories(root_ / "runs" / "notes");
  writeFile(root_ / "runs" / "notes" / "plan.txt", "seeds 1 to 3\n");
  // A run stopped in its ninth replication beside the report of an older run, a run without
  // its final report, and one stopped inside a record.
  addRun("alpha/seed-4", 100, "1.00", 100);
  writeFile(root_ / "runs" / "alpha" / "seed-4" / "Replication_Seq_Cost.xls",
            replicationLog(90, "1.00", 100, 9,
                           "5\t1\t2\t3\t4\t0\t\n1\t0\t2\t3\t4\t5\t\n1\t0\t2\t3\t5\t4\t\n"));
  addRun("gamma/seed-2", 1, "1.00", 100);
  fs::remove(root_ / "runs" / "gamma" / "seed-2" / "Best_results.xls");
  addRun("gamma/seed-3", 1, "1.00", 100);
  writeFile(root_ / "runs" / "gamma" / "seed-3" / "Replication_Seq_Cost.xls",
            replicationLog(1, "1.00", 100).substr(0, 100));

  ProgramRun result = summary("runs");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kTable);
  EXPECT_NE(result.err.find("mlayout summary: run folder runs/alpha/seed-4 left out: "
                            "Best_results.xls: its best plan is not the plan of the lowest "
                            "record of Replication_Seq_Cost.xls (replication 5): the two files "
                            "are of different runs"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("mlayout summary: run folder runs/gamma/seed-2 left out: "
                            "runs/gamma/seed-2/Best_results.xls: cannot be opened"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("mlayout summary: run folder runs/gamma/seed-3 left out: "
                            "runs/gamma/seed-3/Replication_Seq_Cost.xls:"),
            std::string::npos)
      << result.err;

  // Without them the same table, and nothing to say.
  fs::remove_all(root_ / "runs" / "alpha" / "seed-4");
  fs::remove_all(root_ / "runs" / "gamma" / "seed-2");
  fs::remove_all(root_ / "runs" / "gamma" / "seed-3");
  result = summary("runs/");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kTable);
  EXPECT_EQ(result.err, "");
}

TEST_F(SummaryTest, FolderWithoutRunsIsRefused) {
  struct Case {
    const char* name;
    const char* arguments;
    int status;
    const char* message;
  };
  writeFile(root_ / "file.txt", "not a folder\n");
  const Case cases[] = {
      {"no such folder", "missing", 1, "mlayout summary: missing: not a folder"},
      {"a file", "file.txt", 1, "mlayout summary: file.txt: not a folder"},
      {"no run folders", "runs", 1, "mlayout summary: no run folders under runs"},
      {"no folder named", "", 2, "DIR is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun result = summary(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    if (c.status == 1) {
      EXPECT_EQ(result.out,
                "instance\truns\tbest\tmean\tworst\tsd\tmean_seconds\tmean_evaluations\n");
    }
  }
}

TEST_F(SummaryTest, OptimumIsComputedOnceOnTheRunsDataAndKeptBesideThem) {
  // The optimum of this instance is 14 (the optimum command's tests work it out by hand); the
  // summary keeps the text that command prints.
  const fs::path small = kFixtures / "optimum_small.txt";
  const ProgramRun printed = program("optimum", "--data " + shellQuoted(small.string()));
  ASSERT_EQ(printed.status, 0) << printed.err;
  ASSERT_EQ(printed.out.substr(0, 11), "optimum 14\n");
  addRun("small/seed-1", 16, "1.00", 10, small);
  addRun("small/seed-2", 14, "1.00", 10, small);
  // A run without its data cannot be held against the optimum: named and left out.
  addRun("small/seed-3", 10, "1.00", 10);
  // Two runs of one name on different data: no optimum can stand for both.
  addRun("mixed/seed-1", 20, "1.00", 10, small);
  addRun("mixed/seed-2", 20, "1.00", 10, kFixtures / "run_small" / "DATA32_1.txt");
  const std::string header =
      "instance\truns\tbest\tmean\tworst\tsd\tmean_seconds\tmean_evaluations\toptimum\t"
      "gap_best_pct\tgap_mean_pct\n";

  ProgramRun result = summary("--optimum --jobs 2 runs");
  EXPECT_EQ(result.status, 1);
  // Gaps: 100 x (14 - 14) / 14 and 100 x (15 - 14) / 14.
  EXPECT_EQ(result.out, header + "small\t2\t14\t15.00\t16\t1.41\t10.00\t100.00\t14\t0.00\t7.14\n");
  EXPECT_NE(result.err.find("mlayout summary: instance mixed left out: "
                            "runs/mixed/seed-1/DATA32_1.txt and runs/mixed/seed-2/DATA32_1.txt "
                            "hold different data"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("mlayout summary: run folder runs/small/seed-3 left out: "
                            "runs/small/seed-3/DATA32_1.txt: No such file or directory"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(readFile(root_ / "runs" / "small" / "optimum.txt"), printed.out);
  EXPECT_FALSE(fs::exists(root_ / "runs" / "mixed" / "optimum.txt"));
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(root_ / "runs" / "small"))
    kept.push_back(entry.path().filename().string());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"optimum.txt", "seed-1", "seed-2", "seed-3"}));
  EXPECT_TRUE(fs::is_empty(root_ / "tmp"));

  // The kept optimum is read, not computed again, when it proves an optimum of the runs' data.
  fs::remove_all(root_ / "runs" / "mixed");
  fs::remove_all(root_ / "runs" / "small" / "seed-3");
  result = summary("--optimum runs");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, header + "small\t2\t14\t15.00\t16\t1.41\t10.00\t100.00\t14\t0.00\t7.14\n");
  EXPECT_EQ(result.err, "");

  // One that proves nothing here is named and computed again: another instance's, one whose
  // number was changed, one of the first line alone. Never a gap below 0 or of a wrong optimum.
  const std::string keptOptimum = readFile(root_ / "runs" / "small" / "optimum.txt");
  const struct {
    const char* what;
    std::string text;
    const char* why;
  } foreign[] = {
      {"another instance's",
       "optimum 12" + readFile(kFixtures / "report_run" / "optimum.txt").substr(11),
       "it was computed on other data"},
      {"a changed number", "optimum 12" + keptOptimum.substr(keptOptimum.find('\n')),
       "its plan costs 14 on this data, not 12"},
      {"the first line alone", "optimum 12\n", "it names no data"},
  };
  for (const auto& c : foreign) {
    SCOPED_TRACE(c.what);
    writeFile(root_ / "runs" / "small" / "optimum.txt", c.text);
    result = summary("--optimum runs");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              header + "small\t2\t14\t15.00\t16\t1.41\t10.00\t100.00\t14\t0.00\t7.14\n");
    EXPECT_NE(result.err.find("mlayout summary: runs/small/optimum.txt does not prove an optimum "
                              "of runs/small/seed-1/DATA32_1.txt: " +
                              std::string(c.why)),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(root_ / "runs" / "small" / "optimum.txt"), keptOptimum);
  }

  // One that is not an optimum file is named and replaced.
  writeFile(root_ / "runs" / "small" / "optimum.txt", "optimum twelve\n");
  result = summary("--optimum runs");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("runs/small/optimum.txt:1: expected 'optimum N'"), std::string::npos)
      << result.err;
  EXPECT_EQ(readFile(root_ / "runs" / "small" / "optimum.txt"), printed.out);
}

// With the direct evaluator the optimum is the same, kept as the same text: the period costs
// are the MILP's, so the table and the plan chosen from it are too.
TEST_F(SummaryTest, OptimumComputedByTheDirectEvaluatorIsTheMilpsOptimum) {
  const fs::path small = kFixtures / "optimum_small.txt";
  const ProgramRun printed = program("optimum", "--data " + shellQuoted(small.string()));
  ASSERT_EQ(printed.status, 0) << printed.err;
  addRun("small/seed-1", 16, "1.00", 10, small);
  const ProgramRun result = summary("--optimum --evaluator direct runs");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "instance\truns\tbest\tmean\tworst\tsd\tmean_seconds\tmean_evaluations\toptimum\t"
            "gap_best_pct\tgap_mean_pct\nsmall\t1\t16\t16.00\t16\t-\t10.00\t100.00\t14\t14.29\t"
            "14.29\n");
  EXPECT_EQ(readFile(root_ / "runs" / "small" / "optimum.txt"), printed.out);
}

// A run whose settings name no evaluator this program has is not counted as the MILP's: it
// makes a row of its own with the evaluator "unknown", and a line names its file.
TEST_F(SummaryTest, RunsOfNoKnownEvaluatorAreCountedAsUnknownAndNamed) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;  // of the run folder
    std::string message;                          // the one line on standard error
  };
  const char* const header =
      "instance\tevaluator\truns\tbest\tmean\tworst\tsd\tmean_seconds\tmean_evaluations\n";
  const Case cases[] = {
      {"no settings file", [](const fs::path& run) { fs::remove(run / "Run_settings.txt"); },
       "mlayout summary: runs/alpha/seed-2/Run_settings.txt: cannot be opened: No such file or "
       "directory; the run is counted with the evaluator unknown\n"},
      {"settings without an evaluator",
       [](const fs::path& run) { writeFile(run / "Run_settings.txt", "seed 2\n"); },
       "mlayout summary: runs/alpha/seed-2/Run_settings.txt: names no evaluator; the run is "
       "counted with the evaluator unknown\n"},
      {"an evaluator this program does not have",
       [](const fs::path& run) {
         writeFile(run / "Run_settings.txt", "seed 2\nevaluator cplex\n");
       },
       "mlayout summary: runs/alpha/seed-2/Run_settings.txt:2: names the evaluator 'cplex', "
       "which is neither milp nor direct; the run is counted with the evaluator unknown\n"},
      {"a folder in the settings' place",
       [](const fs::path& run) {
         fs::remove(run / "Run_settings.txt");
         fs::create_directory(run / "Run_settings.txt");
       },
       "mlayout summary: runs/alpha/seed-2/Run_settings.txt: is a folder, not a result file; the "
       "run is counted with the evaluator unknown\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "runs");
    addRun("alpha/seed-1", 250, "1.25", 100);
    addRun("alpha/seed-2", 240, "1.00", 110);
    c.change(root_ / "runs" / "alpha" / "seed-2");
    const ProgramRun result = summary("runs");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, std::string(header) +
                              "alpha\tmilp\t1\t250\t250.00\t250\t-\t12.50\t1000.00\n"
                              "alpha\tunknown\t1\t240\t240.00\t240\t-\t10.00\t1100.00\n");
    EXPECT_EQ(result.err, c.message);
  }
  // Every run unknown: the column still shows it.
  fs::remove(root_ / "runs" / "alpha" / "seed-1" / "Run_settings.txt");
  fs::remove_all(root_ / "runs" / "alpha" / "seed-2");
  const ProgramRun result = summary("runs");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            std::string(header) + "alpha\tunknown\t1\t250\t250.00\t250\t-\t12.50\t1000.00\n");
}

// Runs of one name on different data are never merged into one row: each data has its row,
// named with its sizes and the start of its digest (as optimum.txt names its data), and one
// line says so. The same data in another layout is the same data.
TEST_F(SummaryTest, RunsOfOneNameOnDifferentDataHaveARowEach) {
  const fs::path small = kFixtures / "optimum_small.txt";
  const fs::path other = kFixtures / "run_small" / "DATA32_1.txt";
  Instance smallInstance, otherInstance;
  ASSERT_EQ(readInstanceFile(small.string(), smallInstance), ReadStatus::ok);
  ASSERT_EQ(readInstanceFile(other.string(), otherInstance), ReadStatus::ok);
  const std::string smallLabel = "i5 (" + std::to_string(smallInstance.machines) + "x" +
                                 std::to_string(smallInstance.products) + "x" +
                                 std::to_string(smallInstance.periods) + " data " +
                                 instanceDigest(smallInstance).substr(0, 8) + ")";
  const std::string otherLabel = "i5 (" + std::to_string(otherInstance.machines) + "x" +
                                 std::to_string(otherInstance.products) + "x" +
                                 std::to_string(otherInstance.periods) + " data " +
                                 instanceDigest(otherInstance).substr(0, 8) + ")";
  addRun("a/i5/seed-1", 16, "1.00", 10, small);
  addRun("a/i5/seed-2", 14, "1.00", 10);
  // The same instance in another layout: another title, blanks instead of tabs.
  std::string layout = readFile(small);
  layout.replace(0, layout.find('\n'), "Distances");
  std::replace(layout.begin(), layout.end(), '\t', ' ');
  const fs::path rewritten = root_ / "rewritten.txt";
  writeFile(rewritten, layout);
  addRun("b/i5/seed-3", 20, "1.00", 10, rewritten);
  addRun("c/deeper/i5/seed-1", 1990, "1.00", 10, other);
  addRun("c/deeper/i5/seed-2", 2000, "1.00", 10, other);
  addRun("solo/seed-1", 7, "1.00", 10, small);

  // Rows in the order of the digests: which label comes first depends on them.
  std::vector<std::string> lines = {
      smallLabel + "\t2\t16\t18.00\t20\t2.83\t10.00\t100.00",
      otherLabel + "\t2\t1990\t1995.00\t2000\t7.07\t10.00\t100.00",
  };
  if (instanceDigest(otherInstance) < instanceDigest(smallInstance)) std::swap(lines[0], lines[1]);
  ProgramRun result = summary("runs");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "instance\truns\tbest\tmean\tworst\tsd\tmean_seconds\tmean_evaluations\n" +
                            lines[0] + "\n" + lines[1] +
                            "\ni5 (no data file)\t1\t14\t14.00\t14\t-\t10.00\t100.00\n"
                            "solo\t1\t7\t7.00\t7\t-\t10.00\t100.00\n");
  EXPECT_EQ(countOf(result.err, "\n"), 1) << result.err;
  EXPECT_EQ(result.err.rfind("mlayout summary: the runs named i5 are on 3 different data: a row "
                             "for each, ",
                             0),
            0u)
      << result.err;
  for (const std::string& part :
       {smallLabel + " from runs/a/i5/seed-1", otherLabel + " from runs/c/deeper/i5/seed-1",
        std::string("i5 (no data file) from runs/a/i5/seed-2")})
    EXPECT_NE(result.err.find(part), std::string::npos) << part;

  // With the optimum, each data has its own, kept in the folders of its runs; the run without
  // data is named and left out.
  result = summary("--optimum runs");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find(smallLabel + "\t2\t16\t18.00\t20\t2.83\t10.00\t100.00\t14\t"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(otherLabel + "\t2\t1990\t"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("mlayout summary: run folder runs/a/i5/seed-2 left out: "
                            "runs/a/i5/seed-2/DATA32_1.txt: No such file or directory"),
            std::string::npos)
      << result.err;
  for (const char* home : {"a/i5", "b/i5", "c/deeper/i5"}) {
    SCOPED_TRACE(home);
    EXPECT_TRUE(fs::is_regular_file(root_ / "runs" / home / "optimum.txt"));
  }
}

// Best-known values stand where no optimum is proven: the gap column says which it is, a run
// below a best-known value is named, and a file that cannot be used stops the summary first.
TEST_F(SummaryTest, BestKnownValuesGiveTheGapsWhereNoOptimumIsProven) {
  const fs::path small = kFixtures / "optimum_small.txt";
  const fs::path other = kFixtures / "run_small" / "DATA32_1.txt";
  Instance smallData, otherData;
  ASSERT_EQ(readInstanceFile(small.string(), smallData), ReadStatus::ok);
  ASSERT_EQ(readInstanceFile(other.string(), otherData), ReadStatus::ok);
  addRun("small/seed-1", 16, "1.00", 10, small);
  addRun("small/seed-2", 14, "1.00", 10, small);
  addRun("other/seed-1", 300, "1.00", 10, other);
  addRun("plain/seed-1", 42, "1.00", 10);
  // A value for data of no run is not used; "other" is below its best-known value.
  writeFile(root_ / "best-known.txt", "# digest value name\n\n" + instanceDigest(smallData) +
                                          "\t16\tsmall instance\n" + instanceDigest(otherData) +
                                          " 320 other\n" + std::string(32, 'a') + "\t1\n");
  const std::string header =
      "instance\truns\tbest\tmean\tworst\tsd\tmean_seconds\tmean_evaluations\treference\t"
      "gap_to\tgap_best_pct\tgap_mean_pct\n";
  ProgramRun result = summary("--best-known best-known.txt runs");
  EXPECT_EQ(result.status, 0) << result.err;
  // Gaps: 100 x (14 - 16) / 16, 100 x (15 - 16) / 16; 100 x (300 - 320) / 320.
  EXPECT_EQ(result.out, header +
                            "other\t1\t300\t300.00\t300\t-\t10.00\t100.00\t320\tbest-known\t-6.25\t"
                            "-6.25\n"
                            "plain\t1\t42\t42.00\t42\t-\t10.00\t100.00\t-\t-\t-\t-\n"
                            "small\t2\t14\t15.00\t16\t1.41\t10.00\t100.00\t16\tbest-known\t"
                            "-12.50\t-6.25\n");
  EXPECT_NE(result.err.find("mlayout summary: instance other: the run in runs/other/seed-1 costs "
                            "300, below the best-known value 320 (best-known.txt:4)"),
            std::string::npos)
      << result.err;

  // Beside a proven optimum (14) the optimum gives the gaps, and a best-known value below it
  // is named.
  writeFile(root_ / "best-known.txt", instanceDigest(smallData) + " 13 small\n");
  fs::remove_all(root_ / "runs" / "other");
  fs::remove_all(root_ / "runs" / "plain");
  result = summary("--optimum --best-known best-known.txt runs");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            header + "small\t2\t14\t15.00\t16\t1.41\t10.00\t100.00\t14\tproven\t0.00\t7.14\n");
  EXPECT_NE(result.err.find("the best-known value 13 (best-known.txt:1) is below the proven "
                            "optimum 14"),
            std::string::npos)
      << result.err;

  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::string digest = instanceDigest(smallData);
  const Case refused[] = {
      {"a name for a digest", "had12 1652\n",
       "best-known.txt:1: expected a data digest of 32 hexadecimal digits (as `mlayout digest "
       "--data FILE` prints it), found 'had12'"},
      {"no value", "# values\n" + digest + "\n",
       "best-known.txt:2: expected the best-known value, a whole number, after the digest, found "
       "nothing"},
      {"a fraction", digest + " 16.5 small\n",
       "best-known.txt:1: expected the best-known value, a whole number, after the digest, found "
       "'16.5'"},
      {"a digest twice", digest + " 16\n" + digest + " 16\n",
       "best-known.txt:2: the digest " + digest + " is given a value on line 1 already"},
  };
  fs::remove(root_ / "runs" / "small" / "optimum.txt");
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    writeFile(root_ / "best-known.txt", c.text);
    result = summary("--optimum --best-known best-known.txt runs");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "mlayout summary: " + c.error + "\n");
    // Refused before any optimum is computed or kept.
    EXPECT_FALSE(fs::exists(root_ / "runs" / "small" / "optimum.txt"));
  }
  result = summary("--best-known none.txt runs");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("mlayout summary: none.txt: cannot open the file of best-known values"),
            std::string::npos)
      << result.err;
}

// Runs of different searches are other runs: a search column appears, and a search the program
// does not have is named and counted as unknown, not as the deluge.
TEST_F(SummaryTest, RunsOfDifferentSearchesHaveARowEach) {
  addRun("i/seed-1", 100, "1.00", 10);
  addRun("i/seed-2", 90, "1.00", 10);
  addRun("i/seed-3", 80, "1.00", 10);
  writeFile(root_ / "runs" / "i" / "seed-2" / "Run_settings.txt",
            "evaluator milp\nsearch anneal\nseed 2\n");
  writeFile(root_ / "runs" / "i" / "seed-3" / "Run_settings.txt",
            "evaluator milp\nsearch tabu\nseed 3\n");
  const ProgramRun result = summary("runs");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "instance\tsearch\truns\tbest\tmean\tworst\tsd\tmean_seconds\tmean_evaluations\n"
            "i\tanneal\t1\t90\t90.00\t90\t-\t10.00\t100.00\n"
            "i\tdeluge\t1\t100\t100.00\t100\t-\t10.00\t100.00\n"
            "i\tunknown\t1\t80\t80.00\t80\t-\t10.00\t100.00\n");
  EXPECT_NE(
      result.err.find("runs/i/seed-3/Run_settings.txt:2: names the search 'tabu', which is "
                      "neither deluge nor anneal; the run is counted with the search unknown"),
      std::string::npos)
      << result.err;
}

TEST(SummaryTable, AlignedForReadingNamesLeftNumbersRight) {
  InstanceSummary wide;
  wide.name = "instance-with-a-long-name";
  wide.runs = 30;
  wide.best = 1234;
  wide.mean = 1240.5;
  wide.worst = 1301;
  wide.sd = 12.25;
  wide.meanSeconds = 95.5;
  wide.meanEvaluations = 20407;
  InstanceSummary single;
  single.name = "b";
  single.runs = 1;
  single.best = single.worst = 7;
  single.mean = 7;
  single.sd = std::numeric_limits<double>::quiet_NaN();
  single.meanSeconds = 1;
  single.meanEvaluations = 10;
  EXPECT_EQ(summaryTableText({wide, single}, false, true),
            "instance                   runs  best     mean  worst     sd  mean_seconds  "
            "mean_evaluations\n"
            "instance-with-a-long-name    30  1234  1240.50   1301  12.25         95.50  "
            "        20407.00\n"
            "b                             1     7     7.00      7      -          1.00  "
            "           10.00\n");
}

}  // namespace
