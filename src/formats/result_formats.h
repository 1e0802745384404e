#pragma once

// What the files a run leaves in its folder hold: their names and layouts, for the writers (the
// search, the evaluation, the end of the run, the optimum) and the readers (src/result_files, the
// summary and the report page) alike. Header only; it depends on nothing.

// The result files, in the working folder.
constexpr const char* kFitnessTimeFileName = "Fitness_Time.xls";
constexpr const char* kReplicationFileName = "Replication_Seq_Cost.xls";
constexpr const char* kBestResultsFileName = "Best_results.xls";
constexpr const char* kSearchTraceFileName = "Search_trace.tsv";  // written by a run with --trace
constexpr const char* kRunSettingsFileName = "Run_settings.txt";  // what made the run
constexpr const char* kRunPageFileName = "Best_results.html";     // the page of mlayout report
constexpr const char* kOptimumFileName = "optimum.txt";  // kept by summary --optimum, read by both

// "Replication_Seq_Cost.xls": one record per finished replication, its best plan's listing (a
// line of tab-ended machine numbers per period, then an empty line), then its totals: the cost,
// the seconds with two decimals and the evaluations, each followed by a tab and a blank, and
// two line ends.
constexpr const char* kRecordTotalsFormat = "%d\t %.2f\t %d\t \n\n";

// "Search_trace.tsv", of a run with --trace: this header line, then one line per iteration of
// every replication, written as the iteration ends: the replication (from 1), the iteration (0
// for the initial plan, then 1 up to the iteration limit, the iteration that ends a replication
// by stagnation or time included), the water level the neighbour was judged against (before
// that iteration lowers it), the current cost after the decision, the neighbour's cost, 1 when
// it was accepted or 0, and the replication's best cost after the decision. Line 0 holds the
// initial cost in every column but the replication, the iteration and accepted (1). The last
// line of a replication holds the cost of its record as best.
constexpr const char* kSearchTraceHeader =
    "replication\titeration\tlevel\tcurrent\tneighbour\taccepted\tbest";

// "Run_settings.txt": one "NAME VALUE" line per setting; the lines of the evaluator and of the
// search are read back by the summary.
constexpr const char* kRunSettingsEvaluator = "evaluator";
// The line of the search, "search anneal", written only for a search other than the deluge: a
// file without it is a deluge's.
constexpr const char* kRunSettingsSearch = "search";

// The optimum file, as `mlayout optimum` prints it: "optimum N", "rearrangement N", one
// "period S N" line per period, the plan listing and "data DIGEST" (the digest of the data it
// was computed on).
constexpr const char* kOptimumWord = "optimum";
constexpr const char* kOptimumRearrangementWord = "rearrangement";
constexpr const char* kOptimumPeriodWord = "period";
constexpr const char* kOptimumDataWord = "data";

// "Best_results.xls": kReportPlanHeading and the plan listing; kReportBinaryHeading and the
// binary families' sections; an empty line, kReportIntegerHeading and the integer families'
// sections; an empty line, kReportObjectiveHeading and the objective, or kReportNoSolution.
// Every heading is a line of its own.
constexpr const char* kReportPlanHeading = "BEST SEQUENCE";
constexpr const char* kReportBinaryHeading = "BINARY VARIABLES";
constexpr const char* kReportIntegerHeading = "INTEGER VARIABLES";
constexpr const char* kReportObjectiveHeading = "OBJECTIVE VALUE";
constexpr const char* kReportNoSolution = "no solution";

// One variable family of "Best_results.xls": a section of its heading line, then one row per
// member that passes the family's threshold: the label, a tab, each index and a tab, "=", a
// tab, the value and a tab. Members are named stem(indices..., s) and visited with the period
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
