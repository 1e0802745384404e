#pragma once

#include <map>
#include <string>
#include <vector>

#include "data/instance.h"
#include "formats/result_formats.h"
#include "plan/plan.h"

// Readers of the result files a run leaves in its folder. Every reader names the file as it was
// given and the line in its one message: "Replication_Seq_Cost.xls:14: ...".

// A result file longer than this is refused without being read further; a complete run's
// largest file, "Best_results.xls", stays far below it.
constexpr long long kResultFileSizeLimit = 4LL << 20;

enum class ResultStatus {
  ok,
  absent,      // no file of that name
  unreadable,  // there is one, but it cannot be read (a folder in its place, a read error)
  malformed,   // its text is not what the program writes, or it is over the size limit
};

// Reads the whole file at `path`, at most kResultFileSizeLimit bytes. On failure sets `error`
// to one line naming `path`.
ResultStatus readResultFile(const std::string& path, std::string& text, std::string& error);

// One record of "Replication_Seq_Cost.xls".
struct ReplicationRecord {
  LayoutPlan plan{};     // the replication's best plan
  int cost = 0;          // its cost
  double seconds = 0.0;  // the replication's duration
  int evaluations = 0;   // its plan evaluations
};

// Parses the text of a replication log: one or more whole records, in replication order (a run
// writes one per replication it finishes). Returns false, `error` set, otherwise.
bool parseReplicationLog(const std::string& text, const std::string& fileName,
                         std::vector<ReplicationRecord>& records, std::string& error);
ResultStatus readReplicationLog(const std::string& path, std::vector<ReplicationRecord>& records,
                                std::string& error);

// Index of the record the run's best plan comes from: the first one with the lowest cost;
// -1 for no records.
int bestRecordIndex(const std::vector<ReplicationRecord>& records);

// One variable row of "Best_results.xls".
struct ReportedVariable {
  std::string stem;          // "Y", "US", "Z", "F", "H", "ZZ" or "W"
  std::vector<int> indices;  // in the order of the variable's name; the period is the last
  double value = 0.0;        // as written, a whole number
};

// The contents of "Best_results.xls".
struct BestResults {
  LayoutPlan plan{};
  std::vector<ReportedVariable> variables;  // every reported row, in file order
  bool solved = false;                      // false when the objective reads "no solution"
  double objective = 0.0;                   // the objective as written (rounded); 0 unless solved
};

// Parses the text of a best plan report. Returns false, `error` set, when it is not one.
bool parseBestResults(const std::string& text, const std::string& fileName, BestResults& results,
                      std::string& error);
ResultStatus readBestResults(const std::string& path, BestResults& results, std::string& error);

// Whether a best plan report and a replication log are of one finished run: the report's plan
// is the plan of the log's best record. Returns false with `why` (naming both files) otherwise:
// a run that was stopped leaves the records of its replications without a report, and an older
// report beside them is another run's.
bool reportMatchesRecords(const BestResults& report, const std::vector<ReplicationRecord>& records,
                          std::string& why);

// One line of "Search_trace.tsv": one iteration of a replication (iteration 0 is its initial
// plan).
struct TraceLine {
  int replication = 0;  // from 1
  int iteration = 0;    // from 0
  int level = 0;        // the water level
  int current = 0;      // the current plan's cost
  int neighbour = 0;    // the neighbour's cost
  bool accepted = false;
  int best = 0;  // the replication's best cost so far
};

// Parses the text of a search trace: the header line, then replications from 1 upwards, each
// with iterations from 0 upwards, one after the other. Returns false, `error` set, otherwise.
bool parseSearchTrace(const std::string& text, const std::string& fileName,
                      std::vector<TraceLine>& lines, std::string& error);
ResultStatus readSearchTrace(const std::string& path, std::vector<TraceLine>& lines,
                             std::string& error);

// An optimum file as `mlayout optimum` prints it: "optimum N", "rearrangement N", one "period S
// N" line per period, the plan listing and "data DIGEST", the digest of the data it was computed
// on. What it proves holds only for that data and that plan (see optimumFileHolds).
struct OptimumFile {
  long long optimum = 0;
  LayoutPlan plan;         // its plan; empty when the file gives none that can be read
  std::string dataDigest;  // empty when the file names no data (written before it did)
};

// Parses an optimum file: its first line must be "optimum N"; the plan and the digest are read
// when they are there. Returns false, `error` set, otherwise.
bool parseOptimumFile(const std::string& text, const std::string& fileName, OptimumFile& file,
                      std::string& error);
ResultStatus readOptimumFile(const std::string& path, OptimumFile& file, std::string& error);

// A file of best-known values: one line per instance, "DIGEST VALUE NAME", fields separated by
// blanks or tabs: the data's digest (32 hexadecimal digits, as `mlayout digest` prints it and
// optimum files name their data), the lowest cost known for it (a whole number, not proven
// optimal) and its name, free text, for people. Blank lines and lines starting with '#' are
// skipped; an entry for data that no run has is simply not used.
struct BestKnownValue {
  long long value = 0;
  std::string name;
  int line = 0;  // where the file gives it
};
using BestKnownValues = std::map<std::string, BestKnownValue>;  // by digest

// Parses a best-known values file into `values`. A line of another shape, a digest twice (even
// with the same value) is refused: returns false with `error` "FILE:LINE: what" and `values`
// unchanged.
bool parseBestKnownFile(const std::string& text, const std::string& fileName,
                        BestKnownValues& values, std::string& error);
ResultStatus readBestKnownFile(const std::string& path, BestKnownValues& values,
                               std::string& error);

// The evaluator named by a run folder's "Run_settings.txt" (a name of the evaluators' table), or
// "unknown" when the file cannot be read, names no evaluator or names one this program does not
// have; `why` then says which, naming the file.
std::string runEvaluator(const std::string& folder, std::string& why);

// The search named by a run folder's "Run_settings.txt" ("deluge" or "anneal"): "deluge" when
// the folder has none or it names none, as the deluge's runs write no such line; "unknown" when
// it names one this program does not have, `why` then saying so, naming the file and line.
std::string runSearchName(const std::string& folder, std::string& why);

// Whether an optimum file proves an optimum of `data`: it names this data's digest
// (instanceDigest), gives a plan of its sizes, and that plan costs the file's optimum on it
// (costed by checkedPlanCost).
// False with `why` otherwise.
bool optimumFileHolds(const OptimumFile& file, const Instance& data, std::string& why);
