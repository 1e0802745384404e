#pragma once

#include "eval/evaluation.h"
#include "search/search_context.h"

// With MLAYOUT_STATS=1 in the environment, writes the counts of `evaluation` and the solver on
// standard error: "solver stats: solved N cached M" (models solved in this process, periods
// answered without a solve: by their period and row or by the solver's cache), then "solver
// stats: ahead A worker peak W kB own peak P kB" (answers of worker processes taken in, the
// largest peak resident size of the workers that have ended, and this process's), and with the
// direct evaluator "direct stats: solved D handed to the MILP U seconds S" (periods it settled,
// periods it left to the MILP, the time of its solves in this process); with the MILP, once it
// had verdicts of no solution checked by the direct evaluator, "direct stats: MILP verdicts of
// no solution checked C overturned O".
void reportSolverStats(const Evaluation& evaluation);

// With MLAYOUT_STATS=1, one line on standard error: how many plans the search costed by their
// change from the current plan (no evaluations) and how many it had evaluated.
void reportSearchStats(const CandidateCounts& candidates);
