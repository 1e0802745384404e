/*
 * Runs finishRun once per table row and compares the entire console text and the returned status
 * with the row's expectation. Each case scripts the fake solver, supplies its own standard input
 * and afterwards reads what is left of it, which shows how many characters the run consumed. The
 * cases share one working folder and one stdin, so both are set up again at the start of each
 * pass.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "report/report.h"
#include "report/report_test_support.h"

namespace {

struct EndOfRunCase {
  const char* name;
  int searchCost;
  double objective;
  int mipoptStatus;
  bool blockReport;
  const char* input;  // standard input during the run
  std::string expectedTail;  // console after the plan listing
  int exitStatus;
};

TEST_F(ReportTest, EndOfRunLinesFinalCostAndExitStatus) {
  const EndOfRunCase cases[] = {
      {"solved", 850, 850.0, 0, false, "xy",
       "Y(2,3,0) = 1\nBest Cost=  850\nCODE TERMINATED CHECK THE RESULTS\n", 0},
      {"costs wider than four columns", 123456, 123456.0, 0, false, "xy",
       "Y(2,3,0) = 1\nBest Cost= 123456\nCODE TERMINATED CHECK THE RESULTS\n", 0},
      {"end of input counts as the key", 850, 850.0, 0, false, "",
       "Y(2,3,0) = 1\nBest Cost=  850\nCODE TERMINATED CHECK THE RESULTS\n", 0},
      {"final solve without a solution", 850, 850.0, 1, false, "xy",
       "Best Cost= no solution\nCODE TERMINATED CHECK THE RESULTS\n", 1},
      {"report file cannot be written", 850, 850.0, 0, true, "xy",
       "Best Cost= report failed\nCODE TERMINATED CHECK THE RESULTS\n", 1},
  };
  for (const EndOfRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetFakeSolver();
    // Clears whatever the previous case left under this name, a report file or the blocking
    // folder.
    std::filesystem::remove_all("Best_results.xls");
    if (c.blockReport) blockFile("Best_results.xls");
    fakeSolver.answer.objective = c.objective;
    fakeSolver.answer.mipoptStatus = c.mipoptStatus;
    fakeSolver.values = {{"Y(2,3,0)", 1.0}};
    writeFile("input.txt", c.input);
    ASSERT_NE(std::freopen("input.txt", "r", stdin), nullptr);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = finishRun(c.searchCost, samplePlan());
    std::fflush(stdout);
    const std::string console = testing::internal::GetCapturedStdout();
    // The error text is not compared, but the capture must end before the next case can start its
    // own.
    testing::internal::GetCapturedStderr();

    char head[64];
    // The cost is padded to four columns: 850 prints with one extra blank, while 123456 overflows
    // the width and is printed whole.
    std::snprintf(head, sizeof head, "\nBest Cost= %4d\nBest Sequence =\n", c.searchCost);
    EXPECT_EQ(console, std::string(head) + kSampleListing + c.expectedTail);
    EXPECT_EQ(status, c.exitStatus);
    // Exactly one character was taken from the input.
    if (c.input[0] != '\0') {
      EXPECT_EQ(std::getchar(), 'y');
    }
    EXPECT_EQ(std::getchar(), EOF);
  }
  std::freopen("/dev/null", "r", stdin);
}

}  // namespace
