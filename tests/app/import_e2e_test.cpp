#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_files.h"

// `mlayout import qaplib` as a user runs it: the data file it writes, costed by `mlayout cost`,
// gives the published value of the published solution.

namespace {

namespace fs = std::filesystem;

const std::string kProgram = shellQuoted(MLAYOUT_BINARY);
const fs::path kQaplib = fs::path(MLAYOUT_FIXTURES) / "qaplib";

// The plan words of a "plan ROW" line.
std::string planOf(const std::string& out) {
  EXPECT_EQ(out.rfind("plan ", 0), 0u) << out;
  std::string plan = out.substr(5);
  while (!plan.empty() && plan.back() == '\n') plan.pop_back();
  return plan;
}

class Import : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = makeScratchFolder("mlayout-import"); }
  void TearDown() override { removeScratchFolder(folder_); }
  ProgramRun run(const std::string& arguments) {
    return runInFolder(folder_, kProgram + " " + arguments, "out.txt", "err.txt");
  }
  fs::path folder_;
};

// els19's distances hold a few values of 99999 among values below 200: the total transfer
// times its largest distance passes 32 bits, but no permutation can give the far pairs of
// locations more than the flow of one pair of machines each, and the data file is taken.
TEST_F(Import, ThePublishedSolutionCostsItsPublishedValue) {
  struct Case {
    const char* name;
    const char* published;
  };
  const Case cases[] = {{"had12", "1652"}, {"els19", "17212548"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const ProgramRun imported =
        run("import qaplib " + shellQuoted((kQaplib / (name + ".dat")).string()) + " --out " +
            name + ".txt --solution " + shellQuoted((kQaplib / (name + ".sln")).string()));
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    const ProgramRun cost =
        run("cost --data " + name + ".txt --evaluator direct " + planOf(imported.out));
    ASSERT_EQ(cost.status, 0) << cost.err;
    EXPECT_NE(cost.out.find("period 0 " + std::string(c.published) + "\n"), std::string::npos)
        << cost.out;
    // Without --out the data file goes to standard output, the same bytes.
    const ProgramRun printed =
        run("import qaplib " + shellQuoted((kQaplib / (name + ".dat")).string()));
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, readFile(folder_ / (name + ".txt")));
  }
}

// An asymmetric problem whose solution file gives the permutation with the matrices' roles
// exchanged: read the other way, it costs what the file says (114; read as given, 84).
TEST_F(Import, ASolutionOfTheOtherOrderOfRolesIsReadTheOtherWay) {
  writeFile(folder_ / "small.dat", "3\n0 2 3\n1 0 4\n5 6 0\n0 7 1\n2 0 8\n3 9 0\n");
  writeFile(folder_ / "small.sln", "3\n114\n2 3 1\n");
  const ProgramRun imported = run("import qaplib small.dat --out small.txt --solution small.sln");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "plan 1 2 0\n");
  const ProgramRun cost = run("cost --data small.txt --evaluator direct 1 2 0");
  ASSERT_EQ(cost.status, 0) << cost.err;
  EXPECT_NE(cost.out.find("period 0 114\n"), std::string::npos) << cost.out;
}

TEST_F(Import, RefusedInputWritesNothing) {
  writeFile(folder_ / "small.dat", "3\n0 2 3\n1 0 4\n5 6 0\n0 7 1\n2 0 8\n3 9 0\n");
  writeFile(folder_ / "bad.dat", "3\n0 2 3\n1 0 4\n5 6 0\n0 7 1\n2 0 8\n3 9\n");
  writeFile(folder_ / "wrong.sln", "3\n100\n2 3 1\n");
  struct Case {
    const char* name;
    std::string arguments;
    int status;
    std::string error;  // a part of the message
  };
  const Case cases[] = {
      {"no such file", "import qaplib none.dat --out new.txt", 1,
       "mlayout import: none.dat: cannot open the instance file"},
      {"a malformed instance", "import qaplib bad.dat --out new.txt", 1,
       "mlayout import: bad.dat:7: second matrix, row 3, column 3: the file ends early"},
      {"a solution of another cost", "import qaplib small.dat --out new.txt --solution wrong.sln",
       1,
       "mlayout import: wrong.sln: the permutation costs 84 (114 read as the facility at each "
       "location), not the 100 the file gives"},
      {"a solution without --out", "import qaplib small.dat --solution wrong.sln", 2,
       "--solution prints its plan on standard output: give --out the data file"},
      {"another format", "import tsplib small.dat --out new.txt", 2, "FORMAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun refused = run(c.arguments);
    EXPECT_EQ(refused.status, c.status);
    EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(fs::exists(folder_ / "new.txt"));
  }
}

}  // namespace
