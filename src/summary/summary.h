#pragma once

#include <string>
#include <vector>

#include "optimum/optimum.h"

// The summary of a folder of runs: the run folders under it (a folder holding
// "Replication_Seq_Cost.xls", at any depth), grouped by the name of their parent folder, the
// instance, and by the data and the evaluator of the runs, with one row of statistics per group
// and, when asked for, the proven optimum. Every folder or instance left out is named on
// standard error (reportError), with the reason.

// What the data file of a run folder, "DATA32_1.txt", holds.
enum class RunData {
  read,     // an instance, named by its digest
  absent,   // no data file, or one that cannot be opened
  refused,  // a file that is no instance the program reads
};

// What one complete run gave.
struct RunResult {
  std::string folder;         // the run folder, as found under the folder given
  int cost = 0;               // the run's result: its best record cost, the lowest of its records
  double seconds = 0.0;       // the total of its replications' seconds
  long long evaluations = 0;  // the total of its replications' evaluations
  std::string evaluator = Evaluator().name();  // as its "Run_settings.txt" names it, or "unknown"
  std::string search = "deluge";               // the same
  RunData data = RunData::absent;
  std::string dataDigest;   // instanceDigest of its data, when read
  std::string dataSizes;    // "NxPxT", when read
  std::string dataProblem;  // why its data file was not read, naming the file
};

// The runs of one instance on one data with one evaluator and one search.
struct InstanceRuns {
  std::string name;   // the parent folder's name
  std::string label;  // the name in the table: the name, and the data when the name has several
  std::string evaluator = Evaluator().name();  // the evaluator of every run
  RunData data = RunData::absent;              // the data of every run: one digest, or none read
  std::string dataDigest;
  std::string dataSizes;
  std::string search = "deluge";   // the search of every run
  std::vector<std::string> homes;  // the parent folders, where the optimum is kept
  std::vector<RunResult> runs;     // in folder name order
};

// Finds and reads every run folder under `folder` (`folder` included) into `instances`, sorted
// by name, then data, then evaluator; each label is the name. A run needs its records in
// "Replication_Seq_Cost.xls" and a readable "Best_results.xls" of the same run (the plan and
// cost of the lowest record), which a run writes at its end; a run folder that lacks them is
// named and left out. A run whose "Run_settings.txt" names no evaluator the program has is
// named and counted with the evaluator "unknown". Returns true when nothing was left out and at
// least one run was found.
bool findRuns(const std::string& folder, std::vector<InstanceRuns>& instances);

// Tells apart the instances of one name on different data: their labels become the name
// followed by the data ("i5 (5x3x4 data 1f3a9c2e)", "i5 (no data file)", "i5 (data refused)"),
// and one line on standard error names the data of each. Instances of a name on one data keep
// the name.
void labelInstancesByData(std::vector<InstanceRuns>& instances);

// One row of the table.
struct InstanceSummary {
  std::string name;  // the instance's label
  std::string evaluator = Evaluator().name();
  std::string search = "deluge";
  int runs = 0;
  int best = 0;  // lowest run result
  double mean = 0.0;
  int worst = 0;    // highest run result
  double sd = 0.0;  // sample standard deviation (divisor runs - 1); NaN for a single run
  double meanSeconds = 0.0;
  double meanEvaluations = 0.0;
  bool hasOptimum = false;  // a value to measure the gaps against: a proven optimum, or else
  long long optimum = 0;    // a best-known value (see referenceKind)
  std::string referenceKind = "proven";  // "proven" or "best-known"
};

// The statistics of one instance's runs (at least one); no optimum.
InstanceSummary summarizeInstance(const InstanceRuns& runs);

// The proven optimum of an instance, for the optimum columns. Every run folder must hold the
// same instance in its "DATA32_1.txt" (in any layout); a run folder without one is named and
// dropped from `runs`. The optimum is read from "optimum.txt" in the instance's parent folders
// when one holds it; otherwise it is computed on that data with `jobs` worker processes and
// `evaluator` (progress to `progress`, then of the changes between periods to
// `changesProgress`). Each parent folder without a readable one gets the text `mlayout optimum`
// prints, written to a temporary file and renamed. Returns false, with its message, when the
// instance has to be left out (different data or optima, data that is refused, a table that
// could not be completed), true with `optimum` set otherwise; `clean` is false when a run folder
// was dropped or an optimum file could not be written (both named).
bool instanceOptimum(InstanceRuns& runs, int jobs, Evaluator evaluator,
                     const TableProgress& progress, long long& optimum, bool& clean,
                     const ChangesProgress& changesProgress = {});

// The table: the header line "instance\truns\tbest\tmean\tworst\tsd\tmean_seconds\t
// mean_evaluations" (with `withOptimum` also "\toptimum\tgap_best_pct\tgap_mean_pct"), then one
// line per row. Costs and the optimum are whole numbers; mean, sd, seconds, evaluations and the
// gaps 100 x (cost - optimum) / optimum have two decimals; "-" stands for a value that does not
// exist (sd of one run, a gap to an optimum of 0). Tab-separated, or with `aligned` in columns
// padded with blanks for reading.
// With `withEvaluator` an "evaluator" column follows the instance's, and with `withSearch` a
// "search" column follows those: when the runs of the table differ in one (or one is unknown),
// each instance has a row per evaluator and search.
// With `withReferenceKind` (best-known values were given) the optimum columns are
// "reference\tgap_to\tgap_best_pct\tgap_mean_pct" instead, gap_to saying what the reference is:
// "proven" or "best-known" ("-" for a row without one).
std::string summaryTableText(const std::vector<InstanceSummary>& rows, bool withOptimum,
                             bool aligned, bool withEvaluator = false, bool withSearch = false,
                             bool withReferenceKind = false);
