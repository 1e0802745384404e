/*
 * Prints the search's best cost and plan before the final solve, so both are already shown when
 * that solve fails.
 */
#include "end_of_run/end_of_run.h"

int finishRun(Console& console, Evaluation& evaluation, int overallBestCost,
              const LayoutPlan& overallBestPlan) {
  console.print("\nBest Cost= %4d\nBest Sequence =\n%s", overallBestCost,
                planListingText(overallBestPlan).c_str());

  const ReportResult result = reportBestPlan(console, evaluation, overallBestPlan);
  switch (result.status) {
    case ReportStatus::solved:
      // Comes from the single model of all periods; nothing here compares it with overallBestCost.
      console.print("Best Cost= %4d\n", result.cost);
      break;
    // The cost field is 0 without a solve, so words stand in its place.
    case ReportStatus::noSolution:
      console.write("Best Cost= no solution\n");
      break;
    case ReportStatus::fileError:
      console.write("Best Cost= report failed\n");
      break;
  }
  console.write("CODE TERMINATED CHECK THE RESULTS\n");
  return result.status == ReportStatus::solved ? 0 : 1;
}
