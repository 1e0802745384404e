/*
 * Runs solveModelFile against a scripted fake of the solver library and checks when the callback
 * that reads the solution gets its turn. The fake logs every call by name, so the log's length at
 * the moment the callback runs splits the solve into before and after. Captured standard error
 * shows the order of the messages, and the fake's counters show that nothing stays open.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "eval/solve_model.h"
#include "support/captured_output.h"
#include "support/fake_solver.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Every test runs in a fresh working folder with a fresh fake solver.
class SolveModelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set up before any model is written: writeSmallModel uses the relative name model.lp, which
    // lands in whatever folder is current.
    scratch_ = std::make_unique<ScratchWorkingFolder>("mlayout-solve");
    folder_ = scratch_->path();
    ASSERT_FALSE(folder_.empty());
    fakeSolver.reset();
  }
  void TearDown() override { scratch_.reset(); }

  std::unique_ptr<ScratchWorkingFolder> scratch_;
  fs::path folder_;
  FakeSolver fakeSolver;
};

bool writeSmallModel() {
  writeFile("model.lp", "MINIMIZE\n+1x\nSUBJECT TO\n+1x>=1\nEND\n");
  return true;
}

// A reader of the solution works on the open problem after the optimisation; the solve's own
// "CPXmipopt failed." follows whatever the reader wrote, and a reader that ends the solve
// leaves the objective unfetched and the message unsaid.
TEST_F(SolveModelFile, AReaderOfTheSolutionComesBeforeTheObjectiveAndTheOptimisationMessage) {
  struct Case {
    const char* name;
    int mipoptStatus;
    bool readerGoesOn;
    const char* errors;
    bool objectiveFetched;
    bool found;
  };
  // A failed optimisation whose reader goes on still has its objective fetched, yet counts as not
  // found. A reader returning false gives not found even with status 0.
  const Case cases[] = {
      {"solved", 0, true, "reader\n", true, true},
      {"optimisation failed", 1, true, "reader\nCPXmipopt failed.\n", true, false},
      {"reader ends the solve", 1, false, "reader\n", false, false},
      {"reader ends a solved solve", 0, false, "reader\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, not once per case, so without this the calls of one case
    // would be counted in the next.
    fakeSolver.reset();
    fakeSolver.answer = answerWithObjective(42.5);
    fakeSolver.answer.mipoptStatus = c.mipoptStatus;
    fakeSolver.values = {{"x", 3.0}};
    fakeSolver.missingNames = {"y"};
    // Neither starting value can pass the checks below (3.0 and NaN), so a reader that is never
    // called fails the test.
    double valueSeen = 0.0;
    double missingSeen = 0.0;
    size_t callsBeforeReader = 0;

    CapturedOutput captured(Streams::err);
    const SolveOutcome result =
        solveModelFile(fakeSolver, writeSmallModel, [&](SolvedModel& model) {
          callsBeforeReader = fakeSolver.calls.size();
          valueSeen = model.columnValue("x");
          missingSeen = model.columnValue("y");
          std::fputs("reader\n", stderr);
          return c.readerGoesOn;
        });
    const std::string errors = captured.err();

    EXPECT_EQ(errors, c.errors);
    std::vector<std::string> before = successfulSolveCalls();
    before.resize(7);  // up to "CPXmipopt"
    // Keeps begin() + callsBeforeReader within the list when the range is built below.
    ASSERT_GE(fakeSolver.calls.size(), callsBeforeReader);
    EXPECT_EQ(std::vector<std::string>(fakeSolver.calls.begin(),
                                       fakeSolver.calls.begin() + callsBeforeReader),
              before);
    EXPECT_EQ(valueSeen, 3.0);
    EXPECT_TRUE(std::isnan(missingSeen));
    bool fetched = false;
    for (const std::string& call : fakeSolver.calls) fetched |= call == "CPXgetobjval";
    EXPECT_EQ(fetched, c.objectiveFetched);
    // The environment is closed last on every path, including those where the reader ends the
    // solve early.
    EXPECT_EQ(fakeSolver.calls.back(), "CPXcloseCPLEX");
    EXPECT_EQ(fakeSolver.openEnvironments, 0);
    EXPECT_EQ(fakeSolver.openProblems, 0);
    EXPECT_EQ(result.found, c.found);
    if (c.found) {
      EXPECT_EQ(result.objective, 42.5);
      EXPECT_EQ(result.message, "");
    } else {
      // A solve ended by its reader prints nothing of its own, but its outcome still carries a
      // message.
      EXPECT_NE(result.message, "");
    }
  }
}

}  // namespace
