#pragma once

#include "eval/evaluation.h"
#include "plan/plan.h"

// A binary variable is reported when its value is at least this; an integer one when its
// value is above kIntegerReportThreshold. A value that is not a number is never reported.
constexpr double kBinaryReportThreshold = 0.9;
constexpr double kIntegerReportThreshold = 0.01;

// The layout of "Best_results.xls", written by reportBestPlan and read back by the report page:
// kReportPlanHeading and the plan listing; kReportBinaryHeading and the binary families'
// sections; an empty line, kReportIntegerHeading and the integer families' sections; an empty
// line, kReportObjectiveHeading and the objective, or kReportNoSolution. Every heading is a line
// of its own.
constexpr const char* kReportPlanHeading = "BEST SEQUENCE";
constexpr const char* kReportBinaryHeading = "BINARY VARIABLES";
constexpr const char* kReportIntegerHeading = "INTEGER VARIABLES";
constexpr const char* kReportObjectiveHeading = "OBJECTIVE VALUE";
constexpr const char* kReportNoSolution = "no solution";

// One variable family of the report: a section of its heading line, then one row per member
// that passes the family's threshold: the label, a tab, each index and a tab, "=", a tab, the
// value and a tab. Members are named stem(indices..., s) and visited with the period
// outermost, then the other indices in the order of the name, the last one fastest.
struct ReportFamily {
  const char* heading;
  const char* stem;
  // One letter per index before the period: 'm' a machine (0 to N - 1), 'p' a product (0 to
  // P - 1).
  const char* indexKinds;
  const char* label;  // written as is; its letters do not always match the name's indices
};
constexpr int kBinaryFamilyCount = 3;
constexpr int kIntegerFamilyCount = 4;
inline constexpr ReportFamily kBinaryFamilies[kBinaryFamilyCount] = {
    {"Y (BINARY)", "Y", "mp", "Y(i,q,s)"},
    {"US (BINARY)", "US", "m", "US(i,s)"},
    {"Z (BINARY)", "Z", "mmpp", "Z(i,k,q,r,s)"},
};
inline constexpr ReportFamily kIntegerFamilies[kIntegerFamilyCount] = {
    {"F (INTEGER)", "F", "mm", "F(i,k,t)"},
    {"H (INTEGER)", "H", "m", "H(i,s)"},
    {"ZZ (INTEGER)", "ZZ", "mp", "ZZ(i,q,s)"},
    {"W (INTEGER)", "W", "mmpp", "W(i,k,t,r,s)"},
};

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
// variable that passes its threshold, the objective), echoing each reported variable on
// standard output. Adds 1 to the evaluation count once the plan is written.
ReportResult reportBestPlan(Evaluation& evaluation, const LayoutPlan& plan);

// The end of the run: prints the search's best cost and plan, reports the plan, prints the
// final cost, checks that standard output was written (standardOutputWritten, "mlayout") and
// waits for one character on standard input. Returns the exit status: 0 after a solved report,
// 1 when the report failed or found no solution or standard output could not be written.
int finishRun(Evaluation& evaluation, int overallBestCost, const LayoutPlan& overallBestPlan);
