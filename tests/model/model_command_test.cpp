/*
 * Runs the built program in scratch folders, as a user would from a shell, and checks the exit
 * status, the messages and the model.lp left behind. The expected models come from the same
 * library functions the tests link, so these tests prove that the right data, plan and period
 * reach the writer, not that the model's text is correct. Usage errors must end with status 2, and
 * problems with data, size or writing with status 1. The last test also covers other commands that
 * use the MILP, on data generated by the program itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/instance_generator.h"
#include "data/instance_text.h"
#include "model/model_test_support.h"
#include "model/model_text.h"
#include "support/example_instance.h"
#include "support/test_files.h"

namespace {

// A folder counts as existing too; any failure of stat, such as a dangling link, counts as absent.
bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// Runs `mlayout model ARGS` in its own folder, with the example data copied in as DATA32_1.txt.
class ModelCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = makeScratchFolder("model_command").string();
    // Stops the set-up when no folder was made; with an empty name the next line would write to
    // /DATA32_1.txt in the root folder.
    ASSERT_FALSE(folder.empty());
    writeFile(folder + "/DATA32_1.txt", readFile(MLAYOUT_EXAMPLE));
  }
  void TearDown() override { removeScratchFolder(folder); }

  // Quotes each argument by itself, so a plan with spaces arrives as one word and an empty
  // argument still arrives as an argument. Runs within one test share the folder, so a model.lp
  // from an earlier run is still there for the next.
  ProgramRun run(const std::vector<std::string>& args) {
    std::string command = shellQuoted(MLAYOUT_BINARY) + " model";
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    return runInFolder(folder, command, "out.txt", "err.txt");
  }

  std::string folder;
};

// Three periods of six machine numbers, one period after the other: 3 1 5 0 2 4, then 3 1 5 0 4 2,
// then 0 0 1 2 3 4. A number may repeat within a period, as 0 does in the last. The expected texts
// are built from kModelDigestPlan, so the two must stay the same plan.
const char* const kPlan = "3 1 5 0 2 4 3 1 5 0 4 2 0 0 1 2 3 4";

TEST_F(ModelCommand, UsageErrorsWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // the first line on standard error
  };
  // Positions in the messages count from 1 across the whole plan: two periods of six and then 0 0
  // 1 stand before the 'x', which makes it number 16.
  const Case cases[] = {
      {{}, "mlayout model: PLAN needs 18 machine numbers, got 0"},
      {{"3 1 5 0 2 4 3 1 5 0 4 2 0 0 1 2 3"},
       "mlayout model: PLAN needs 18 machine numbers, got 17"},
      {{"3 1 5 0 2 4 3 1 5 0 4 2 0 0 1 2 3 6"},
       "mlayout model: PLAN number 18 is '6': machine numbers are 0 to 5"},
      {{"3 1 5 0 2 4/3 1 5 0 4 2/0 0 1 x 3 4"},
       "mlayout model: PLAN number 16 is 'x': machine numbers are 0 to 5"},
      {{"--period", "3", kPlan},
       "mlayout model: --period: expected a whole number 0 to 2, found '3'"},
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
    // Only the first line is compared exactly, because the usage text follows it.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
    EXPECT_NE(result.err.find("Usage: mlayout model"), std::string::npos);
    EXPECT_FALSE(exists(folder + "/model.lp"));
  }
}

TEST_F(ModelCommand, WritesTheRequestedModel) {
  BundledExample& example = bundledExample();
  ASSERT_EQ(example.status, ReadStatus::ok);
  const LayoutPlan& plan = kModelDigestPlan;
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // The plan may be one word with spaces, commas or slashes, or 18 separate words, and --period
  // may stand before or after it.
  const Case cases[] = {
      {{kPlan}, planModelText(example.texts, plan)},
      {{"--period", "0", kPlan}, periodModelText(example.texts, plan, 0)},
      {{"3,1,5,0,2,4/3,1,5,0,4,2/0,0,1,2,3,4", "--period", "2"},
       periodModelText(example.texts, plan, 2)},
      {{"--period", "1", "3", "1", "5", "0", "2", "4", "3", "1",
        "5",        "0", "4", "2", "0", "0", "1", "2", "3", "4"},
       periodModelText(example.texts, plan, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ProgramRun result = run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both model texts in full, as
    // EXPECT_EQ would.
    EXPECT_TRUE(readFile(folder + "/model.lp") == c.expected);
  }
}

TEST_F(ModelCommand, ReadsTheDataFileNamedByData) {
  const Instance other = labelledInstance();
  // The labelled instance as a data file: each section's rows labelled from 1, the values
  // separated by spaces.
  std::string text;
  // Appends one section. The header brings its own line ends, two lines for the matrices and one
  // for the single columns, and the labels start again at 1 with each call.
  auto rows = [&](const char* header, const IntMatrix& values) {
    text += header;
    for (size_t row = 0; row < values.size(); ++row) {
      text += std::to_string(row + 1);
      for (int32_t value : values[row]) text += " " + std::to_string(value);
      text += "\n";
    }
  };
  // Makes a matrix with one value per row, so that rows() can write a plain list: {5, 9} becomes
  // the lines "1 5" and "2 9".
  auto column = [](const std::vector<int32_t>& values) {
    IntMatrix rows;
    for (int32_t value : values) rows.push_back({value});
    return rows;
  };
  // All periods go into a single transfer section, so the row labels run on from one period to the
  // next.
  IntMatrix transferRows;
  for (const IntMatrix& period : other.transfer)
    transferRows.insert(transferRows.end(), period.begin(), period.end());
  rows("distances\nLOC\n", other.distance);
  rows("capable\nMACH\n", other.capable);
  rows("transfer\nROW\n", transferRows);
  rows("demand\nPROD\n", other.demand);
  rows("rearrangement\n", column(other.rearrangementCost));
  rows("max\n", column(other.capacityMax));
  rows("min\n", column(other.capacityMin));
  ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0755), 0);
  writeFile(folder + "/sub/other.txt", text);

  // The example's DATA32_1.txt lies in the folder as well, so a run that ignored --data would
  // still find data, but the wrong data. The model is expected in the working folder, not beside
  // the data file in sub.
  const ProgramRun result = run({"--data", "sub/other.txt", "--period", "1", kPlan});
  EXPECT_EQ(result.status, 0);
  ModelTexts texts(other);
  const LayoutPlan& plan = kModelDigestPlan;
  EXPECT_TRUE(readFile(folder + "/model.lp") == periodModelText(texts, plan, 1));
}

// A data file of other sizes than the classic ones sets what a plan and a period are.
TEST_F(ModelCommand, TheDataFileSetsThePlanAndThePeriods) {
  GeneratorSettings settings;
  settings.machines = 7;
  settings.products = 3;
  settings.periods = 4;
  settings.seed = 3;
  const Instance sized = generateInstance(settings);
  writeFile(folder + "/sized.txt", instanceText(sized));
  // Four periods of seven machines, 28 numbers; expectedPlan below must repeat them row by row.
  const std::string plan = "0 1 2 3 4 5 6/6 5 4 3 2 1 0/1 0 2 3 4 6 5/0 1 2 3 4 5 6";
  struct Case {
    std::vector<std::string> args;
    const char* message;  // the first line on standard error
  };
  // The limits follow the file: 4 periods allow --period 0 to 3, and 7 machines allow numbers 0 to
  // 6. kPlan, right for the example data, is now 10 numbers short, and the message adds the sizes
  // that explain the 28.
  const Case cases[] = {
      {{"--period", "4", plan},
       "mlayout model: --period: expected a whole number 0 to 3, found '4'"},
      {{"--period", "x", plan},
       "mlayout model: --period: expected a whole number 0 to 3, found 'x'"},
      {{kPlan}, "mlayout model: PLAN needs 28 machine numbers, got 18 (4 periods of 7 machines)"},
      {{"--period", "0", "0 1 2 3 4 5 7/6 5 4 3 2 1 0/1 0 2 3 4 6 5/0 1 2 3 4 5 6"},
       "mlayout model: PLAN number 7 is '7': machine numbers are 0 to 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"--data", "sized.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
    EXPECT_FALSE(exists(folder + "/model.lp"));
  }

  ModelTexts texts(sized);
  const LayoutPlan expectedPlan = {PlanRow{0, 1, 2, 3, 4, 5, 6}, PlanRow{6, 5, 4, 3, 2, 1, 0},
                                   PlanRow{1, 0, 2, 3, 4, 6, 5}, PlanRow{0, 1, 2, 3, 4, 5, 6}};
  const ProgramRun last = run({"--data", "sized.txt", "--period", "3", plan});
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_TRUE(readFile(folder + "/model.lp") == periodModelText(texts, expectedPlan, 3));
  const ProgramRun whole = run({"--data", "sized.txt", plan});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(readFile(folder + "/model.lp") == planModelText(texts, expectedPlan));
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
    // Compared whole: a missing file also puts a text without a line end on standard output, while
    // a malformed one leaves standard output empty.
    EXPECT_EQ(result.out, c.out);
    // rfind with position 0 can match only at the very start, so this tests a prefix and leaves
    // the rest of the reason open.
    EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << result.err;
    // At most one line end means that neither a second message nor the usage text follows the
    // reader's line.
    EXPECT_LE(lineEnds(result.err), 1u) << result.err;
    EXPECT_FALSE(exists(folder + "/model.lp"));
  }
}

TEST_F(ModelCommand, ModelThatCannotBeWrittenEndsTheRun) {
  // A folder with the model's name makes creating the file fail for every user, even root, whom
  // file permissions would not stop.
  ASSERT_EQ(::mkdir((folder + "/model.lp").c_str(), 0755), 0);
  const ProgramRun result = run({"--period", "0", kPlan});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("model.lp: cannot create the model file: ", 0), 0u) << result.err;
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The MILP's period model grows as N^2 x P^2: from 28 machines x 28 products on it is refused
// before anything is written, by the commands that write or solve it, with the sizes, the
// figures and where to turn; the smaller sizes are not.
TEST(MilpModelReach, SizesBeyondItAreRefusedBeforeAnyFileIsWritten) {
  const fs::path root = makeScratchFolder("milp_model_reach");
  ASSERT_FALSE(root.empty());
  // With as many products as machines the figures grow with the fourth power of the size: from 28
  // to 40 that is about 4.16 times, which takes 132 MB to 550 MB and 793 MB to 3.3 GB. They
  // describe one period, so 40 machines give the same figures for one period and for two. The
  // model command's refusal names no other evaluator, since it has none to offer.
  const struct {
    int machines;
    int periods;
    const char* command;  // before --data
    bool plan;            // a plan of the sizes follows
    const char* refusal;  // nullptr: not refused
  } cases[] = {
      {28, 1, "cost --evaluator milp", true,
       "mlayout cost: the MILP's model of one period of 28 machines x 28 products is about 132 MB "
       "of model.lp (at most 128 MB) and 793 MB of memory to solve: use --evaluator direct"},
      {40, 2, "cost --evaluator milp", true,
       "mlayout cost: the MILP's model of one period of 40 machines x 40 products is about 550 MB "
       "of model.lp (at most 128 MB) and 3.3 GB of memory to solve: use --evaluator direct"},
      {40, 1, "model", true,
       "mlayout model: the MILP's model of one period of 40 machines x 40 products is about 550 "
       "MB of model.lp (at most 128 MB) and 3.3 GB of memory to solve"},
      {40, 1, "model --period 0", true,
       "mlayout model: the MILP's model of one period of 40 machines x 40 products is about 550 "
       "MB of model.lp (at most 128 MB) and 3.3 GB of memory to solve"},
      {40, 1, "--seed 1 --evaluator milp", false,
       "mlayout: the MILP's model of one period of 40 machines x 40 products is about 550 MB of "
       "model.lp (at most 128 MB) and 3.3 GB of memory to solve: use --evaluator direct"},
      // Within reach: written as before.
      {8, 4, "model --period 3", true, nullptr},
      {15, 1, "model", true, nullptr},
  };
  for (const auto& c : cases) {
    const std::string sizes = std::to_string(c.machines) + "x" + std::to_string(c.periods);
    SCOPED_TRACE(sizes + " " + c.command);
    const fs::path data = root / (sizes + ".txt");
    // Cases of the same sizes share one data file, so 40x1 is generated once for its three cases.
    // It lies in root, outside the folder whose contents are checked.
    if (!fs::exists(data)) {
      const ProgramRun generated = runInFolder(
          root,
          shellQuoted(MLAYOUT_BINARY) + " generate --machines " + std::to_string(c.machines) +
              " --products " + std::to_string(c.machines) + " --periods " +
              std::to_string(c.periods) + " --seed 1 --out " + shellQuoted(data.string()),
          "generate-out.txt", "generate-err.txt");
      ASSERT_EQ(generated.status, 0) << generated.err;
    }
    std::string plan;
    // Puts machines 0, 1, 2 and so on in order in every period. The leading space of each number
    // separates it from the quoted data path before it; without a plan the string stays empty.
    for (int s = 0; c.plan && s < c.periods; ++s)
      for (int m = 0; m < c.machines; ++m) plan += " " + std::to_string(m);
    // Each case gets a new working folder, removed at the end of the loop, so a model.lp found
    // there can only come from this run.
    const fs::path work = root / "work";
    fs::create_directory(work);
    // The captured output goes to root, or its files would show up in the listing of the working
    // folder below.
    const ProgramRun result = runInFolder(work,
                                          shellQuoted(MLAYOUT_BINARY) + " " + c.command +
                                              " --data " + shellQuoted(data.string()) + plan,
                                          root / "out.txt", root / "err.txt");
    if (c.refusal == nullptr) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(fs::exists(work / "model.lp"));
    } else {
      // A size out of reach ends with 1, unlike the 2 of a usage error: the command line itself is
      // well formed.
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, std::string(c.refusal) + "\n");
      EXPECT_EQ(result.out, "");
      // Nothing but the folder's lock.
      std::vector<std::string> left;
      for (const fs::directory_entry& entry : fs::directory_iterator(work))
        left.push_back(entry.path().filename().string());
      // The lock file outlasts the run, so it is the one name expected here; a partly written
      // model.lp would appear beside it.
      EXPECT_EQ(left, std::vector<std::string>{".mlayout.lock"});
    }
    fs::remove_all(work);
  }
  removeScratchFolder(root);
}

}  // namespace
