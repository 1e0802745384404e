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

// What the search carries from one replication to the next.
struct RunState {
  int overallBestCost = kMaxCost;           // lowest replication best cost so far
  LayoutPlan overallBestPlan = zeroPlan();  // its plan; the earliest replication wins ties
  int replicationNumber = 1;                // the running replication, 1 to kReplications
};

// How a run is made, as the command line gives it.
// The result files and "model.lp" stay in the working folder whatever the data file's folder.
struct RunOptions {
  std::optional<uint32_t> seed;          // none: seeded from the calendar time
  std::string dataPath = kDataFileName;  // the data file to read
  int jobs = 1;  // processes that may solve models at once; every solve runs in this one today
};

// Reads and checks the data file options.dataPath, then empties "Fitness_Time.xls", takes the
// checked data as the instance, empties "Replication_Seq_Cost.xls" and seeds the generator with
// options.seed (without one, with the calendar time). Returns 0, or 1 after a file or data
// error, its message already printed; a refused data file leaves every result file as it was.
int startRun(const RunOptions& options);

// Runs replication run.replicationNumber: counters reset, initial plan, iteration loop, console
// summary and one record appended to "Replication_Seq_Cost.xls"; lowers run.overallBestCost
// when it found a better plan. Returns 0, or 1 when the record could not be written or when an
// evaluation could not write its model file (modelFileFailed): the replication ends right
// there, printing and writing nothing more.
int runReplication(RunState& run);

// Start-up and the ten replications. Returns 0 with `run` holding the run's best, or 1 after a
// file or data error (the search stops there).
int runGreatDeluge(const RunOptions& options, RunState& run);

// Test seam: while `source` is set, elapsed time is read from it instead of clockTicks;
// nullptr restores the clock.
using TickSource = int32_t (*)();
void setDriverTickSource(TickSource source);
