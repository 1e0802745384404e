#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "end_of_run/end_of_run.h"
#include "end_of_run/report_test_support.h"
#include "support/captured_output.h"

namespace {

struct EndOfRunCase {
  const char* name;
  int searchCost;
  double objective;
  int mipoptStatus;
  bool blockReport;
  const char* input;         // standard input during the run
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
    fakeSolver.reset();
    std::filesystem::remove_all("Best_results.xls");
    if (c.blockReport) blockFile("Best_results.xls");
    fakeSolver.answer.objective = c.objective;
    fakeSolver.answer.mipoptStatus = c.mipoptStatus;
    fakeSolver.values = {{"Y(2,3,0)", 1.0}};
    writeFile("input.txt", c.input);
    const ScopedStandardInput input("input.txt");
    ASSERT_TRUE(input.opened());

    CapturedOutput captured;
    const int status = finishRun(evaluation(), c.searchCost, samplePlan());
    const std::string console = captured.out();

    char head[64];
    std::snprintf(head, sizeof head, "\nBest Cost= %4d\nBest Sequence =\n", c.searchCost);
    EXPECT_EQ(console, std::string(head) + kSampleListing + c.expectedTail);
    EXPECT_EQ(status, c.exitStatus);
    // Exactly one character was taken from the input.
    if (c.input[0] != '\0') {
      EXPECT_EQ(std::getchar(), 'y');
    }
    EXPECT_EQ(std::getchar(), EOF);
  }
}

// Standard output on a full device: the end of the run says so on standard error while it waits
// for the key, not after it, and ends with status 1. Run in a child whose standard output is
// /dev/full and whose input is a pipe that the test writes only once the message came.
TEST_F(ReportTest, EndOfRunTellsOfAConsoleThatCannotBeWrittenBeforeItWaits) {
  fakeSolver.answer.objective = 850.0;
  int errors[2], input[2];
  ASSERT_EQ(pipe(errors), 0);
  ASSERT_EQ(pipe(input), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, STDOUT_FILENO) < 0 || dup2(errors[1], STDERR_FILENO) < 0 ||
        dup2(input[0], STDIN_FILENO) < 0)
      _exit(120);
    close(errors[0]);
    close(input[1]);
    _exit(finishRun(evaluation(), 850, samplePlan()));
  }
  close(errors[1]);
  close(input[0]);
  const std::string expected = "mlayout: cannot write standard output: No space left on device\n";
  std::string message;
  pollfd wait{errors[0], POLLIN, 0};
  while (message.size() < expected.size() && poll(&wait, 1, 10000) > 0) {
    char chunk[256];
    const ssize_t got = read(errors[0], chunk, sizeof chunk);
    if (got <= 0) break;
    message.append(chunk, static_cast<size_t>(got));
  }
  // The child has not had its key yet.
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);
  EXPECT_EQ(message, expected);
  EXPECT_EQ(write(input[1], "k", 1), 1);
  close(input[1]);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(errors[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
