#pragma once

// The driver of a search: it runs the replications of a run and, in each, the iterations of one
// composition of the parts: a way to make the neighbour (the moves), an acceptance rule and the
// stopping rules, writing the records as it goes (records.h). The great deluge is one such
// composition (great_deluge.h).

#include <functional>

#include "plan/plan.h"
#include "search/acceptance.h"
#include "search/run_options.h"
#include "search/search_context.h"
#include "search/search_state.h"
#include "search/stopping.h"

// Changes `neighbourPlan`, a copy of the current plan of `state`, into the neighbour that is
// judged next and returns its cost.
using NeighbourStep = std::function<int(SearchContext& context, const ReplicationState& state,
                                        LayoutPlan& neighbourPlan)>;

// One replication's search: its parts.
struct ReplicationSearch {
  NeighbourStep makeNeighbour;
  AcceptanceRule& acceptance;
  StoppingRules stopping;
  // The progress line and "RepBestCost" come after every this many iterations (and after the
  // last), for a search of many short iterations.
  int consoleEvery = 1;
};

// Runs replication run.replicationNumber with `search`: counters reset, initial plan, iteration
// loop (with run.trace, one line appended to "Search_trace.tsv" per iteration), console summary
// and one record appended to "Replication_Seq_Cost.xls"; lowers run.overallBestCost when it found
// a better plan. An iteration makes the neighbour, judges it (judgeNeighbour) and traces it, then
// ends the replication on the row of rejections, or tells the rule of the iteration's end and
// counts it, ends on the time limit, and ends on the iteration limit. Returns 0, or 1 when the
// record or a trace line could not be written or when an evaluation could not write its model
// file or its time log (state.stopped()): the replication ends right there, printing and
// writing nothing more.
int runSearchReplication(SearchContext& context, RunState& run, ReplicationSearch& search);

// One replication of a run, run.replicationNumber: 0, or 1 after a file error.
using ReplicationRun = std::function<int(SearchContext& context, RunState& run)>;

// Start-up (startRun) and the replications of context.settings, each made by `replication`,
// with options.jobs workers solving groups of up to `largestGroup` plans ahead
// (beginSolvingAhead) until the last replication ends. Returns 0 with `run` holding the run's
// best, or 1 after a file error (the search stops there).
int runSearch(const RunOptions& options, SearchContext& context, RunState& run, int largestGroup,
              const ReplicationRun& replication);
