#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// The program run in a folder of its own, with a folder of its own for temporary files.
class OptimumCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("optimum-command-test");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(root_ / "work");
    fs::create_directory(root_ / "tmp");
  }
  void TearDown() override { removeScratchFolder(root_); }

  ProgramRun run(const std::vector<std::string>& args) {
    std::string command = "TMPDIR=" + shellQuoted((root_ / "tmp").string()) + " " +
                          shellQuoted(MLAYOUT_BINARY) + " optimum";
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    return runInFolder(root_ / "work", command, root_ / "out.txt", root_ / "err.txt");
  }

  // Neither the working folder nor the temporary folder keeps anything.
  void expectNoLeftovers() {
    EXPECT_TRUE(fs::is_empty(root_ / "work"));
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
  }

  fs::path root_;
};

// On this instance each period's optimum is the distance between two machines times one
// transfer: machines 0 and 1 want locations 0 and 1 (distance 1) in periods 0 and 2 (5 x 1,
// 4 x 1), machines 2 and 3 want them in period 1 (3 x 1; 3 x 2 on locations 2 and 3).
// Swapping the pairs for period 1 changes locations 0 to 3 twice at cost 1 + 0 + 0 + 0 each
// time, which beats keeping the row (5 + 6 + 4 = 15).
const char* const kSmallOptimum =
    "optimum 14\n"
    "rearrangement 2\n"
    "period 0 5\n"
    "period 1 3\n"
    "period 2 4\n"
    "0\t1\t2\t3\t4\t5\t\n"
    "2\t3\t0\t1\t4\t5\t\n"
    "0\t1\t2\t3\t4\t5\t\n"
    "\n";

// The last line names the data the optimum is of: its digest, 32 hexadecimal digits.
void expectOptimumOfTheSmallInstance(const std::string& out) {
  const size_t data = out.rfind("data ");
  ASSERT_NE(data, std::string::npos) << out;
  EXPECT_EQ(out.substr(0, data), kSmallOptimum);
  const std::string digest = out.substr(data + 5);
  EXPECT_EQ(digest.size(), 33u) << digest;
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), 32u) << digest;
  EXPECT_EQ(digest.back(), '\n');
}

TEST_F(OptimumCommandTest, PrintsTheOptimumAndTheSameOutputForOneAndFourJobs) {
  const std::string data = std::string(MLAYOUT_FIXTURES) + "/optimum_small.txt";
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    const ProgramRun result = run({"--data", data, "--jobs", jobs});
    EXPECT_EQ(result.status, 0) << result.err;
    expectOptimumOfTheSmallInstance(result.out);
    // Standard error is no terminal here: plain progress lines, the last one complete.
    EXPECT_NE(result.err.find("optimum: 2160/2160 models solved"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\r'), std::string::npos);
    expectNoLeftovers();
  }
}

TEST_F(OptimumCommandTest, ModelWithoutSolutionIsNamedAndEndsTheRunWithStatusOne) {
  // No machine may take any work, so no period model has a solution; the first model of the
  // first row is the one named.
  const ProgramRun result =
      run({"--data", std::string(MLAYOUT_FIXTURES) + "/optimum_infeasible.txt", "--jobs", "3"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(
      result.err.find("mlayout optimum: period 0, row 0 1 2 3 4 5: the solve found no solution"),
      std::string::npos)
      << result.err;
  expectNoLeftovers();
}

// Machine 1 alone makes product 1 and, once in use, takes a workload of at least 2128595605 of
// its 2147483647: GLPK's tolerances take that model as infeasible. Every row costs 270 (see the
// fixture's cost test in tests/eval), and both evaluators find it.
TEST_F(OptimumCommandTest, OptimumNearTheIntLimitIsFoundByBothEvaluators) {
  const std::string data = std::string(MLAYOUT_FIXTURES) + "/near_int_limit.txt";
  for (const char* evaluator : {"milp", "direct"}) {
    SCOPED_TRACE(evaluator);
    const ProgramRun result = run({"--data", data, "--jobs", "1", "--evaluator", evaluator});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find("data ")),
              "optimum 270\nrearrangement 0\nperiod 0 270\n0\t1\t2\t3\t\n\n");
    expectNoLeftovers();
  }
}

TEST_F(OptimumCommandTest, InstanceTooLargeForAnOptimumIsRefusedBeforeAnyWork) {
  const struct {
    int machines;
    int periods;
    const char* counts;  // the refusal up to "(at most 2e+10)"
  } cases[] = {
      // 9! rows per period, too many steps between the rows of two periods.
      {9, 3,
       "362880 rows per period make 1088640 period models (at most 2000000) and 2.63e+11 steps "
       "from a row to the next"},
      // One period: no steps, too many period models.
      {10, 1,
       "3628800 rows per period make 3628800 period models (at most 2000000) and 0 steps from a "
       "row to the next"},
      // N! past 64 bits: refused like the others, with counts that do not wrap round.
      {21, 1,
       "5.11e+19 rows per period make 5.11e+19 period models (at most 2000000) and 0 steps from "
       "a row to the next"},
      {22, 3,
       "1.12e+21 rows per period make 3.37e+21 period models (at most 2000000) and 2.53e+42 "
       "steps from a row to the next"},
      {40, 1,
       "8.16e+47 rows per period make 8.16e+47 period models (at most 2000000) and 0 steps from "
       "a row to the next"},
      {40, 24,
       "8.16e+47 rows per period make 1.96e+49 period models (at most 2000000) and 1.53e+97 "
       "steps from a row to the next"},
  };
  for (const auto& c : cases) {
    const std::string sizes = std::to_string(c.machines) + "x" + std::to_string(c.periods);
    SCOPED_TRACE(sizes);
    const fs::path data = root_ / (sizes + ".txt");
    const ProgramRun generated =
        runInFolder(root_,
                    shellQuoted(MLAYOUT_BINARY) + " generate --machines " +
                        std::to_string(c.machines) + " --products 4 --periods " +
                        std::to_string(c.periods) + " --seed 1 --out " + shellQuoted(data.string()),
                    "generate-out.txt", "generate-err.txt");
    ASSERT_EQ(generated.status, 0) << generated.err;
    const ProgramRun result = run({"--data", data.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("mlayout optimum: ") + c.counts +
                              " (at most 2e+10): more than a few minutes\n");
    expectNoLeftovers();
  }
}

TEST_F(OptimumCommandTest, BadArgumentsAreUsageErrorsAndMissingDataEndsWithStatusOne) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--jobs", "0"}, "--jobs: expected a whole number of at least 1, found '0'"},
      {{"--jobs", "-2"}, "--jobs: expected a whole number of at least 1, found '-2'"},
      {{"--jobs", "4x"}, "--jobs: expected a whole number of at least 1, found '4x'"},
      // A number past four per core counts as four per core (the command line tests): only what
      // is no whole number is refused.
      {{"--jobs", "1e11"}, "--jobs: expected a whole number of at least 1, found '1e11'"},
      {{"--jobs"}, "--jobs: 1 required N missing"},
      {{"--data"}, "--data: 1 required FILE missing"},
      {{"--fast"}, "The following argument was not expected: --fast"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  // No DATA32_1.txt in the working folder.
  const ProgramRun missing = run({"--jobs", "2"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "error in reading");
  expectNoLeftovers();
}

}  // namespace
