#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "model/model_test_support.h"
#include "model/model_writer.h"
#include "support/test_files.h"

namespace {

bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// Runs `mlayout model ARGS` in its own folder, with the example data copied in as DATA32_1.txt.
class ModelCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = makeScratchFolder("model_command").string();
    ASSERT_FALSE(folder.empty());
    writeFile(folder + "/DATA32_1.txt", readFile(MLAYOUT_EXAMPLE));
  }
  void TearDown() override {
    instance = Instance{};
    removeScratchFolder(folder);
  }

  ProgramRun run(const std::vector<std::string>& args) {
    std::string command = shellQuoted(MLAYOUT_BINARY) + " model";
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    return runInFolder(folder, command, "out.txt", "err.txt");
  }

  std::string folder;
};

const char* const kPlan = "3 1 5 0 2 4 3 1 5 0 4 2 0 0 1 2 3 4";

TEST_F(ModelCommand, UsageErrorsWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // the first line on standard error
  };
  const Case cases[] = {
      {{}, "mlayout model: PLAN needs 18 machine numbers, got 0"},
      {{"3 1 5 0 2 4 3 1 5 0 4 2 0 0 1 2 3"},
       "mlayout model: PLAN needs 18 machine numbers, got 17"},
      {{"3 1 5 0 2 4 3 1 5 0 4 2 0 0 1 2 3 6"},
       "mlayout model: PLAN number 18 is '6': machine numbers are 0 to 5"},
      {{"3 1 5 0 2 4/3 1 5 0 4 2/0 0 1 x 3 4"},
       "mlayout model: PLAN number 16 is 'x': machine numbers are 0 to 5"},
      {{"--period", "3", kPlan}, "mlayout model: --period: expected a whole number 0 to 2, found '3'"},
      {{"--period", "1x", kPlan},
       "mlayout model: --period: expected a whole number 0 to 2, found '1x'"},
      {{kPlan, "--period"}, "mlayout model: --period: 1 required S missing"},
      {{"--data"}, "mlayout model: --data: 1 required FILE missing"},
      {{"--data", "", kPlan}, "mlayout model: --data: needs a file name"},
      {{"--jobs", "2", kPlan}, "mlayout model: The following argument was not expected: --jobs"},
      // A word that is no option counts as a plan number.
      {{"-1", kPlan}, "mlayout model: PLAN needs 18 machine numbers, got 19"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += "[" + arg + "] ";
    SCOPED_TRACE(shown);
    const ProgramRun result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
    EXPECT_NE(result.err.find("Usage: mlayout model"), std::string::npos);
    EXPECT_FALSE(exists(folder + "/model.lp"));
  }
}

TEST_F(ModelCommand, WritesTheRequestedModel) {
  ASSERT_EQ(readInstance(MLAYOUT_EXAMPLE), ReadStatus::ok);
  LayoutPlan plan = planOf({3, 1, 5, 0, 2, 4}, {3, 1, 5, 0, 4, 2}, {0, 0, 1, 2, 3, 4});
  const PlacementMatrix x = buildPlacementMatrix(plan);
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{kPlan}, threePeriodModelText(plan, x)},
      {{"--period", "0", kPlan}, periodModelText(plan, x, 0)},
      {{"3,1,5,0,2,4/3,1,5,0,4,2/0,0,1,2,3,4", "--period", "2"}, periodModelText(plan, x, 2)},
      {{"--period", "1", "3", "1", "5", "0", "2", "4", "3", "1", "5", "0", "4", "2", "0", "0", "1",
        "2", "3", "4"},
       periodModelText(plan, x, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ProgramRun result = run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(readFile(folder + "/model.lp") == c.expected);
  }
}

TEST_F(ModelCommand, ReadsTheDataFileNamedByData) {
  Instance other = labelledInstance();
  std::string text;
  auto rows = [&](const char* header, int count, int width, const int32_t* values) {
    text += header;
    for (int row = 0; row < count; ++row) {
      text += std::to_string(row + 1);
      for (int v = 0; v < width; ++v) text += " " + std::to_string(values[row * width + v]);
      text += "\n";
    }
  };
  rows("distances\nLOC\n", 6, 6, &other.distance[0][0]);
  rows("capable\nMACH\n", 6, 6, &other.capable[0][0]);
  rows("transfer\nROW\n", 18, 6, &other.transfer[0][0][0]);
  rows("demand\nPROD\n", 6, 3, &other.demand[0][0]);
  rows("rearrangement\n", 6, 1, other.rearrangementCost);
  rows("max\n", 6, 1, other.capacityMax);
  rows("min\n", 6, 1, other.capacityMin);
  ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0755), 0);
  writeFile(folder + "/sub/other.txt", text);

  const ProgramRun result = run({"--data", "sub/other.txt", "--period", "1", kPlan});
  EXPECT_EQ(result.status, 0);
  instance = other;
  const LayoutPlan plan = planOf({3, 1, 5, 0, 2, 4}, {3, 1, 5, 0, 4, 2}, {0, 0, 1, 2, 3, 4});
  EXPECT_TRUE(readFile(folder + "/model.lp") ==
              periodModelText(plan, buildPlacementMatrix(plan), 1));
}

// The reader names the file and the reason on standard error; the command adds nothing.
TEST_F(ModelCommand, DataFileProblemsEndTheRunWithStatusOne) {
  writeFile(folder + "/short.txt", "header\nheader\n1 0 1 2\n");
  struct Case {
    const char* file;
    const char* out;
    const char* errStart;
  };
  const Case cases[] = {
      {"missing.txt", "error in reading",
       "missing.txt: cannot open the data file: No such file or directory\n"},
      {"short.txt", "", "short.txt:3: distances, row 1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramRun result = run({"--data", c.file, kPlan});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << result.err;
    EXPECT_LE(lineEnds(result.err), 1u) << result.err;
    EXPECT_FALSE(exists(folder + "/model.lp"));
  }
}

TEST_F(ModelCommand, ModelThatCannotBeWrittenEndsTheRun) {
  ASSERT_EQ(::mkdir((folder + "/model.lp").c_str(), 0755), 0);
  const ProgramRun result = run({"--period", "0", kPlan});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("model.lp: cannot create the model file: ", 0), 0u) << result.err;
}

}  // namespace
