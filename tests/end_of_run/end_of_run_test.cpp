/*
 * Checks the closing text and exit status that finishRun gives for a search cost and a plan, with
 * a fake solver answering the final solve. Both tests load the fake's answer first, call
 * finishRun, then compare the whole console text. The table's cases share one fixture, so each
 * pass resets the solver, the report path and the console.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "end_of_run/end_of_run.h"
#include "end_of_run/report_test_support.h"
#include "support/captured_output.h"
#include "support/collected_console.h"

namespace {

struct EndOfRunCase {
  const char* name;
  int searchCost;
  double objective;
  int mipoptStatus;
  bool blockReport;
  // A failed report drops the variable line too, even though its solve succeeded.
  std::string expectedTail;  // console after the plan listing
  int exitStatus;
};

TEST_F(ReportTest, EndOfRunLinesFinalCostAndExitStatus) {
  const EndOfRunCase cases[] = {
      {"solved", 850, 850.0, 0, false,
       "Y(2,3,0) = 1\nBest Cost=  850\nCODE TERMINATED CHECK THE RESULTS\n", 0},
      {"costs wider than four columns", 123456, 123456.0, 0, false,
       "Y(2,3,0) = 1\nBest Cost= 123456\nCODE TERMINATED CHECK THE RESULTS\n", 0},
      {"final solve without a solution", 850, 850.0, 1, false,
       "Best Cost= no solution\nCODE TERMINATED CHECK THE RESULTS\n", 1},
      {"report file cannot be written", 850, 850.0, 0, true,
       "Best Cost= report failed\nCODE TERMINATED CHECK THE RESULTS\n", 1},
  };
  for (const EndOfRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    fakeSolver.reset();
    // A blockReport case leaves a folder here, which would block a later case's report as well.
    std::filesystem::remove_all("Best_results.xls");
    if (c.blockReport) blockFile("Best_results.xls");
    fakeSolver.answer.objective = c.objective;
    fakeSolver.answer.mipoptStatus = c.mipoptStatus;
    fakeSolver.values = {{"Y(2,3,0)", 1.0}};

    CapturedOutput captured(Streams::out);
    console_.clear();
    const int status = finishRun(console_, evaluation(), c.searchCost, samplePlan());
    // The text must go through the console object, not straight to standard output.
    EXPECT_EQ(captured.out(), "");

    // The width in %4d is a minimum: 850 gains one space, 123456 prints in full.
    char head[64];
    std::snprintf(head, sizeof head, "\nBest Cost= %4d\nBest Sequence =\n", c.searchCost);
    EXPECT_EQ(console_.take(), std::string(head) + kSampleListing + c.expectedTail);
    EXPECT_EQ(status, c.exitStatus);
  }
}

// A quiet console has the closing lines without the final variable values.
TEST_F(ReportTest, EndOfRunOnAQuietConsoleLeavesOutTheVariableValues) {
  fakeSolver.answer.objective = 850.0;
  fakeSolver.values = {{"Y(2,3,0)", 1.0}};
  CollectedConsole quiet(false);
  EXPECT_EQ(finishRun(quiet, evaluation(), 850, samplePlan()), 0);
  // The fake still supplies Y(2,3,0), so only the quiet console keeps it out.
  EXPECT_EQ(quiet.text(), std::string("\nBest Cost=  850\nBest Sequence =\n") + kSampleListing +
                              "Best Cost=  850\nCODE TERMINATED CHECK THE RESULTS\n");
}

}  // namespace
