#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/constants.h"
#include "plan/plan.h"

// Limits of the great deluge search.
constexpr int kReplications = 10;
constexpr int kMaxIterations = 100;     // iterations per replication at most
constexpr int kStagnationLimit = 20;    // consecutive rejections that end a replication
constexpr double kTimeLimitSeconds = 600.0;
constexpr int kLevelDivisor = 100;      // the level falls by initialCost / 100 per iteration

// Clock reading at the start of the running replication, and the seconds elapsed since then
// at the last check.
extern int32_t replicationStartTicks;
extern double elapsedSeconds;

// The search trace, "Search_trace.tsv" (kSearchTraceFileName), of a run with --trace: this
// header line, then one line per iteration of every replication, written as the iteration ends:
// the replication (1 to kReplications), the iteration (0 for the initial plan, then 1 up to
// kMaxIterations, the iteration that ends a replication by stagnation or time included), the
// water level the neighbour was judged against (before that iteration lowers it), the current
// cost after the decision, the neighbour's cost, 1 when it was accepted or 0, and the
// replication's best cost after the decision. Line 0 holds the initial cost in every column
// but the replication, the iteration and accepted (1). The last line of a replication holds
// the cost of its record as best.
constexpr const char* kSearchTraceHeader =
    "replication\titeration\tlevel\tcurrent\tneighbour\taccepted\tbest";

// What the search carries from one replication to the next.
struct RunState {
  int overallBestCost = kMaxCost;           // lowest replication best cost so far
  LayoutPlan overallBestPlan = zeroPlan();  // its plan; the earliest replication wins ties
  int replicationNumber = 1;                // the running replication, 1 to kReplications
  bool trace = false;                       // every iteration is appended to "Search_trace.tsv"
};

// How a run is made, as the command line gives it.
// The result files and "model.lp" stay in the working folder whatever the data file's folder.
struct RunOptions {
  std::optional<uint32_t> seed;          // none: seeded from the calendar time
  std::string dataPath = kDataFileName;  // the data file to read
  int jobs = 1;        // worker processes that solve models ahead (1: none, all in this process)
  bool trace = false;  // also write the search trace, "Search_trace.tsv"
};

// Reads and checks the data file options.dataPath, then empties "Fitness_Time.xls", takes the
// checked data as the instance, empties "Replication_Seq_Cost.xls", with options.trace creates
// "Search_trace.tsv" holding its header line, and seeds the generator with options.seed
// (without one, with the calendar time). Returns 0, or 1 after a file or data error, its
// message already printed; a refused data file leaves every result file as it was.
int startRun(const RunOptions& options);

// Runs replication run.replicationNumber: counters reset, initial plan, iteration loop (with
// run.trace, one line appended to "Search_trace.tsv" per iteration), console summary and one
// record appended to "Replication_Seq_Cost.xls"; lowers run.overallBestCost when it found a
// better plan. Returns 0, or 1 when the record or a trace line could not be written or when an
// evaluation could not write its model file (modelFileFailed): the replication ends right
// there, printing and writing nothing more.
int runReplication(RunState& run);

// Start-up and the ten replications, with options.jobs workers solving ahead
// (beginSolvingAhead) until the last replication ends. Returns 0 with `run` holding the run's best,
// or 1 after a file or data error (the search stops there).
int runGreatDeluge(const RunOptions& options, RunState& run);

// Test seam: while `source` is set, elapsed time is read from it instead of clockTicks;
// nullptr restores the clock.
using TickSource = int32_t (*)();
void setDriverTickSource(TickSource source);
