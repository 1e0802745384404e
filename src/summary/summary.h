#pragma once

#include <string>
#include <vector>

#include "optimum/optimum.h"

// The summary of a folder of runs: the run folders under it (a folder holding
// "Replication_Seq_Cost.xls", at any depth), grouped by the name of their parent folder, the
// instance, with one row of statistics per instance and, when asked for, the proven optimum.
// Every folder or instance left out is named on standard error (reportError), with the reason.

// What one complete run gave.
struct RunResult {
  std::string folder;         // the run folder, as found under the folder given
  int cost = 0;               // the run's result: its best record cost, the lowest of its records
  double seconds = 0.0;       // the total of its replications' seconds
  long long evaluations = 0;  // the total of its replications' evaluations
  std::string evaluator = "milp";  // as its "Run_settings.txt" names it
  std::string search = "deluge";   // the same
};

// The runs of one instance with one evaluator and one search.
struct InstanceRuns {
  std::string name;                // the parent folder's name
  std::string evaluator = "milp";  // the evaluator of every run
  std::string search = "deluge";   // the search of every run
  std::vector<std::string> homes;  // the parent folders, where the optimum is kept
  std::vector<RunResult> runs;     // in folder name order
};

// Finds and reads every run folder under `folder` (`folder` included) into `instances`, sorted
// by name. A run needs its records in "Replication_Seq_Cost.xls" and a readable
// "Best_results.xls" of the same run (the plan and cost of the lowest record), which a run
// writes at its end; a run folder that lacks them is named and left out. Returns true when
// nothing was left out and at least one run was found.
bool findRuns(const std::string& folder, std::vector<InstanceRuns>& instances);

// One row of the table.
struct InstanceSummary {
  std::string name;
  std::string evaluator = "milp";
  std::string search = "deluge";
  int runs = 0;
  int best = 0;  // lowest run result
  double mean = 0.0;
  int worst = 0;    // highest run result
  double sd = 0.0;  // sample standard deviation (divisor runs - 1); NaN for a single run
  double meanSeconds = 0.0;
  double meanEvaluations = 0.0;
  bool hasOptimum = false;
  long long optimum = 0;
};

// The statistics of one instance's runs (at least one); no optimum.
InstanceSummary summarizeInstance(const InstanceRuns& runs);

// The proven optimum of an instance, for the optimum columns. Every run folder must hold the
// same "DATA32_1.txt"; a run folder without one is named and dropped from `runs`. The optimum
// is read from "optimum.txt" in the instance's parent folders when one holds it; otherwise it
// is computed on that data with `jobs` worker processes and `evaluator` (progress to
// `progress`). Each parent
// folder without a readable one gets the text `mlayout optimum` prints, written to a temporary
// file and renamed. Returns false, with its message, when the instance has to be left out
// (different data or optima, data that is refused, a table that could not be completed), true
// with `optimum` set otherwise; `clean` is false when a run folder was dropped or an optimum
// file could not be written (both named).
bool instanceOptimum(InstanceRuns& runs, int jobs, Evaluator evaluator,
                     const TableProgress& progress, long long& optimum, bool& clean);

// The table: the header line "instance\truns\tbest\tmean\tworst\tsd\tmean_seconds\t
// mean_evaluations" (with `withOptimum` also "\toptimum\tgap_best_pct\tgap_mean_pct"), then one
// line per row. Costs and the optimum are whole numbers; mean, sd, seconds, evaluations and the
// gaps 100 x (cost - optimum) / optimum have two decimals; "-" stands for a value that does not
// exist (sd of one run, a gap to an optimum of 0). Tab-separated, or with `aligned` in columns
// padded with blanks for reading.
// With `withEvaluator` an "evaluator" column follows the instance's, and with `withSearch` a
// "search" column follows those: when the runs of the table differ in one, each instance has a
// row per evaluator and search.
std::string summaryTableText(const std::vector<InstanceSummary>& rows, bool withOptimum,
                             bool aligned, bool withEvaluator = false, bool withSearch = false);
