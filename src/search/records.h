#pragma once

// What a search writes, whichever search it is: the result files that a run starts with, the
// console lines of every replication, the search trace ("Search_trace.tsv", one line per
// iteration) and the record of each replication in "Replication_Seq_Cost.xls". Functions that
// write a file return false, or 1, after a file error, its message already printed.

#include <cstdint>
#include <string>

#include "eval/evaluation.h"
#include "io/console.h"
#include "random/random.h"
#include "search/run_options.h"
#include "search/search_context.h"
#include "search/search_state.h"

// "Run_settings.txt" (kRunSettingsFileName), written at the start of a run: what makes the run,
// one "NAME VALUE" line each, so that a run folder tells how its results came about and the
// same run can be made again: the evaluator, the search unless it is the deluge, the seed (the
// calendar time when none was given) and the settings that the search takes.
std::string runSettingsText(const RunOptions& options, uint32_t seed);

// Empties "Fitness_Time.xls" and "Replication_Seq_Cost.xls", removes what an earlier run left
// ("Best_results.xls", "Search_trace.tsv", "Best_results.html"), with options.trace creates
// "Search_trace.tsv" holding its header line, seeds `random` with options.seed (without one,
// with the calendar time) and writes "Run_settings.txt". Returns 0, or 1 after a file error,
// its message already printed.
int startRun(const RunOptions& options, RandomGenerator& random);

// "REPLICATION %d IS COMMENCING" for run.replicationNumber.
void announceReplication(Console& console, const RunState& run);

// "INITCost= %d": the cost of the replication's initial plan.
void announceInitialCost(Console& console, int initialCost);

// With run.trace, appends the line of iteration `iterationNumber` (0: the initial plan) to the
// search trace: `level`, the bound the neighbour was judged against, the neighbour's cost,
// whether it was accepted, and the current and best costs of `state` after the decision.
bool traceIteration(const RunState& run, const ReplicationState& state, int iterationNumber,
                    int level, int neighbourCost, bool accepted);

// The progress line of a quiet run: where the search stands and the best cost of the run so far.
void showSearchProgress(const SearchSettings& settings, const RunState& run,
                        const ReplicationState& state);

// "RepBestCost= %d" in a detailed console: the replication's best after an iteration.
void showReplicationBest(Console& console, const ReplicationState& state);

// The end of a replication on the console: its best cost and plan and its evaluations.
void showReplicationBestPlan(Console& console, const ReplicationState& state,
                             const EvaluationState& counters);

// The rest of the end of a replication: its time on the console (run.elapsedSeconds), its
// record appended to "Replication_Seq_Cost.xls" and, once that is written, its solve time and
// count on the console. False when the record could not be written (nothing more is printed).
bool recordReplication(Console& console, const RunState& run, const ReplicationState& state,
                       const EvaluationState& counters);
