#pragma once

#include "eval/evaluation.h"
#include "search/search_context.h"

// With MLAYOUT_STATS=1 in the environment, writes the counts of `evaluation` and the solver on
// standard error: "solver stats: solved N cached M" (models solved in this process, periods
// answered without a solve: by their period and row or by the solver's cache), then "solver
// stats: ahead A worker peak W kB own peak P kB" (answers of worker processes taken in, the
// largest peak resident size of the workers that have ended, and this process's), then the line
// of the evaluation's period solver when it counts: with the direct evaluator "direct stats:
// solved D handed to the MILP U seconds S cut off K" (periods it settled, periods it left to the
// MILP, the time of its solves in this process, and of the settled those only proven to cost at
// least their cutoff); with the MILP, once it had verdicts of no solution checked by the direct
// evaluator, "direct stats: MILP verdicts of no solution checked C overturned O"; last, once
// the search asked for costs below a cutoff, "lazy stats: candidates N solved exactly E rejected
// on the cheap bound B on a cutoff C" (LazyCounts).
void reportSolverStats(const Evaluation& evaluation);

// The test hook for workers that die mid-run: with MLAYOUT_TEST_WORKER_TASKS=K in the environment
// (K a whole number, 0 or more) every worker that solves ahead ends itself (exit status 3) when it
// is handed its model number K + 1: returns K, for EvaluationSettings::workerTaskLimit; -1
// without it or for another value.
long workerTaskLimitFromEnvironment();

// With MLAYOUT_STATS=1, one line on standard error: how many plans the search costed by their
// change from the current plan (no evaluations) and how many it had evaluated.
void reportSearchStats(const CandidateCounts& candidates);
