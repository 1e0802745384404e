#pragma once

// The great deluge: the driver (driver.h) with the design's neighbour step over the three moves
// (moves.h), the water level as its acceptance rule (acceptance.h) and the stopping rules of the
// settings (stopping.h).

#include "plan/plan.h"
#include "search/moves.h"
#include "search/run_options.h"
#include "search/search_context.h"
#include "search/search_state.h"

// The moves the great deluge makes: the program's (delugeMoves()) unless a test hands in its
// own.
struct DelugeMoves {
  SearchMove randomInsertion;
  SearchMove sweepInsertion;
  SearchMove resequence;  // made on a neighbour cheaper than the current plan
};

// randomInsertionMove, sweepInsertionMove and resequenceRows.
DelugeMoves delugeMoves();

// The great deluge's neighbour: one insertion move on `neighbourPlan` (the random insertion
// when a draw is odd, the sweep when it is even) and, when that beats the current cost of
// `state`, a resequencing, whose cost replaces the move's whether lower or not. Returns the
// neighbour's cost; an evaluation that stopped the run (state.stopped()) ends the step there.
int delugeNeighbour(SearchContext& context, const DelugeMoves& moves, const ReplicationState& state,
                    LayoutPlan& neighbourPlan);

// Replication run.replicationNumber of the great deluge (runSearchReplication): the level
// starts at the initial cost and falls by initialCost / context.settings.levelDivisor after
// every iteration. Returns 0, or 1 after a file error or an evaluation that stopped the run.
int runReplication(SearchContext& context, RunState& run, const DelugeMoves& moves = delugeMoves());

// Start-up and the replications of the great deluge (runSearch). Returns 0 with `run` holding
// the run's best, or 1 after a file error (the search stops there).
int runGreatDeluge(const RunOptions& options, SearchContext& context, RunState& run,
                   const DelugeMoves& moves = delugeMoves());
