#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/constants.h"
#include "formats/result_formats.h"
#include "plan/plan.h"
#include "search/search_context.h"

// What the search carries from one replication to the next.
struct RunState {
  int overallBestCost = kMaxCost;  // lowest replication best cost so far
  LayoutPlan overallBestPlan;      // its plan (the zero plan before); the earliest replication
                                   // wins ties
  int replicationNumber = 1;       // the running replication, from 1
  bool trace = false;              // every iteration is appended to "Search_trace.tsv"
  int32_t replicationStartTicks = 0;  // clock reading at the start of the running replication
  double elapsedSeconds = 0.0;        // seconds since then at the last check
};

// How a run is made, as the command line gives it.
// The result files and "model.lp" stay in the working folder whatever the data file's folder.
struct RunOptions {
  std::optional<uint32_t> seed;          // none: seeded from the calendar time
  std::string dataPath = kDataFileName;  // the data file to read
  int jobs = 1;        // worker processes that solve models ahead (1: none, all in this process)
  bool trace = false;  // also write the search trace, "Search_trace.tsv"
  SearchSettings settings = {};
  Evaluator evaluator = Evaluator::milp;  // what solves the period models
};

// "Run_settings.txt" (kRunSettingsFileName), written at the start of a run: what makes the run,
// one "NAME VALUE" line each, so that a run folder tells how its results came about and the
// same run can be made again: the evaluator, the seed (the calendar time when none was given)
// and the search's settings.
std::string runSettingsText(const RunOptions& options, uint32_t seed);

// Empties "Fitness_Time.xls" and "Replication_Seq_Cost.xls", removes what an earlier run left
// ("Best_results.xls", "Search_trace.tsv", "Best_results.html"), with options.trace creates
// "Search_trace.tsv" holding its header line, seeds `random` with options.seed (without one,
// with the calendar time) and writes "Run_settings.txt". Returns 0, or 1 after a file error,
// its message already printed.
int startRun(const RunOptions& options, RandomGenerator& random);

// Runs replication run.replicationNumber: counters reset, initial plan, iteration loop (with
// run.trace, one line appended to "Search_trace.tsv" per iteration), console summary and one
// record appended to "Replication_Seq_Cost.xls"; lowers run.overallBestCost when it found a
// better plan. Returns 0, or 1 when the record or a trace line could not be written or when an
// evaluation could not write its model file or its time log (state.stopped()): the replication
// ends right there, printing and writing nothing more.
int runReplication(SearchContext& context, RunState& run);

// Start-up and the replications of context.settings, with options.jobs workers solving ahead
// (beginSolvingAhead) until the last replication ends. Returns 0 with `run` holding the run's
// best, or 1 after a file error (the search stops there).
int runGreatDeluge(const RunOptions& options, SearchContext& context, RunState& run);
