#pragma once

#include "eval/evaluation.h"
#include "formats/result_formats.h"
#include "io/console.h"
#include "plan/plan.h"

// A binary variable is reported when its value is at least this; an integer one when its
// value is above kIntegerReportThreshold. A value that is not a number is never reported.
constexpr double kBinaryReportThreshold = 0.9;
constexpr double kIntegerReportThreshold = 0.01;

enum class ReportStatus {
  solved,      // the final model was solved; cost holds its truncated objective
  noSolution,  // the model could not be written, read or solved, or gave no objective value
  fileError,   // "Best_results.xls" could not be written
};

struct ReportResult {
  ReportStatus status;
  int cost;  // the objective truncated toward zero; 0 unless status is solved
};

// Solves the plan as one model of all its periods and writes "Best_results.xls" (the plan, every
// variable that passes its threshold, the objective), echoing each reported variable on a
// detailed `console`. Adds 1 to the evaluation count once the plan is written.
ReportResult reportBestPlan(Console& console, Evaluation& evaluation, const LayoutPlan& plan);

// The end of the run: writes the search's best cost and plan on `console`, reports the plan,
// then writes the final cost and "CODE TERMINATED CHECK THE RESULTS". Returns the exit status:
// 0 after a solved report, 1 when the report failed or found no solution.
int finishRun(Console& console, Evaluation& evaluation, int overallBestCost,
              const LayoutPlan& overallBestPlan);
