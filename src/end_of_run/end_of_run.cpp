#include <unistd.h>

#include <cstdio>

#include "end_of_run/end_of_run.h"
#include "io/io.h"

int finishRun(Evaluation& evaluation, int overallBestCost, const LayoutPlan& overallBestPlan) {
  std::printf("\n");
  std::printf("Best Cost= %4d\n", overallBestCost);
  std::printf("Best Sequence =\n");
  printPlanListing(stdout, overallBestPlan);

  const ReportResult result = reportBestPlan(evaluation, overallBestPlan);
  switch (result.status) {
    case ReportStatus::solved:
      std::printf("Best Cost= %4d\n", result.cost);
      break;
    case ReportStatus::noSolution:
      std::printf("Best Cost= no solution\n");
      break;
    case ReportStatus::fileError:
      std::printf("Best Cost= report failed\n");
      break;
  }
  std::printf("CODE TERMINATED CHECK THE RESULTS\n");
  // A console that cannot be written is told before the wait, not after the key.
  const bool written = standardOutputWritten("mlayout");
  // On a terminal the wait is said, where the user looks; from a file or a pipe nothing is
  // printed, and the end of input counts as the key.
  if (isatty(STDIN_FILENO) == 1) {
    if (isatty(STDOUT_FILENO) == 1) {
      std::fputs("Press Enter to end.\n", stdout);
      std::fflush(stdout);
    } else if (isatty(STDERR_FILENO) == 1) {
      std::fputs("Press Enter to end.\n", stderr);
    }
  }
  std::getchar();
  return written && result.status == ReportStatus::solved ? 0 : 1;
}
