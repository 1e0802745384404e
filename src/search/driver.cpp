#include "search/driver.h"

#include "data/instance.h"
#include "io/io.h"
#include "search/records.h"

namespace {

double secondsSinceReplicationStart(const SearchContext& context, const RunState& run) {
  return secondsBetween(run.replicationStartTicks, context.ticks());
}

// Resets the evaluation counters, announces the replication and starts its clock.
void beginReplication(SearchContext& context, RunState& run) {
  EvaluationState& counters = context.evaluation.state;
  counters.milpSeconds = 0.0;
  counters.milpSolveCount = 0;
  counters.evaluationCount = 0;
  announceReplication(context.console, run);
  run.replicationStartTicks = context.ticks();
}

// Draws and evaluates the initial plan, which starts the replication as its current and best
// plan and starts the acceptance rule, and shows and traces it as iteration 0. Returns false
// when the evaluation stopped the run or the trace line could not be written.
bool startFromInitialPlan(SearchContext& context, const RunState& run, ReplicationSearch& search,
                          ReplicationState& state) {
  const Instance& instance = context.instance;
  state.currentPlan = makeInitialPlan(context.random, instance.machines, instance.periods);
  context.evaluation.solvePlansAhead({state.currentPlan}, {});
  const int initialCost = context.evaluation.evaluatePlan(state.currentPlan);
  // Without a model file no evaluation can give a cost: the run ends at the evaluation that
  // found it, with the writer's message.
  if (context.evaluation.state.stopped()) return false;
  announceInitialCost(context.console, initialCost);

  state.currentCost = initialCost;
  state.bestPlan = state.currentPlan;
  state.bestCost = initialCost;
  search.acceptance.start(initialCost);
  showSearchProgress(context.settings, run, state);
  return traceIteration(run, state, 0, search.acceptance.level(), initialCost, true);
}

// The iterations of the replication, until a stopping rule ends it. Returns false when an
// evaluation stopped the run or a trace line could not be written.
bool runIterations(SearchContext& context, RunState& run, ReplicationSearch& search,
                   ReplicationState& state) {
  const StoppingRules& stopping = search.stopping;
  LayoutPlan neighbourPlan;
  for (;;) {
    neighbourPlan = state.currentPlan;
    const int cost = search.makeNeighbour(context, state, neighbourPlan);
    if (context.evaluation.state.stopped()) return false;
    // The trace line shows the level the neighbour was judged against, read before the rule
    // hears of the iteration's end, so that the iteration that ends the replication has one too.
    const int level = search.acceptance.level();
    const bool accepted = judgeNeighbour(search.acceptance, state, neighbourPlan, cost);
    if (!traceIteration(run, state, state.iteration + 1, level, cost, accepted)) return false;
    // The last of a row of rejections ends the replication before the level update and the
    // progress line.
    if (stopping.rejectionsReached(state)) break;

    search.acceptance.endIteration();
    ++state.iteration;
    const bool shown =
        state.iteration % search.consoleEvery == 0 || stopping.iterationsReached(state);
    if (shown) showSearchProgress(context.settings, run, state);
    run.elapsedSeconds = secondsSinceReplicationStart(context, run);
    if (stopping.timeExceeded(run.elapsedSeconds)) break;
    if (shown) showReplicationBest(context.console, state);
    if (stopping.iterationsReached(state)) break;
  }
  clearProgressLine();
  return true;
}

// The end of the replication: its summary on the console, the run's best lowered when it found
// a better plan, and its record in "Replication_Seq_Cost.xls". Returns false when the record
// could not be written (nothing more is printed then).
bool endReplication(SearchContext& context, RunState& run, const ReplicationState& state) {
  const EvaluationState& counters = context.evaluation.state;
  showReplicationBestPlan(context.console, state, counters);
  if (state.bestCost < run.overallBestCost) {
    run.overallBestCost = state.bestCost;
    run.overallBestPlan = state.bestPlan;
  }
  run.elapsedSeconds = secondsSinceReplicationStart(context, run);
  return recordReplication(context.console, run, state, counters);
}

}  // namespace

int runSearchReplication(SearchContext& context, RunState& run, ReplicationSearch& search) {
  beginReplication(context, run);
  ReplicationState state;
  if (!startFromInitialPlan(context, run, search, state)) return 1;
  if (!runIterations(context, run, search, state)) return 1;
  return endReplication(context, run, state) ? 0 : 1;
}

int runSearch(const RunOptions& options, SearchContext& context, RunState& run, int largestGroup,
              const ReplicationRun& replication) {
  if (startRun(options, context.random) != 0) return 1;
  run = RunState{};
  run.overallBestPlan = zeroPlan(context.instance.machines, context.instance.periods);
  run.trace = options.trace;
  // The workers live as long as the search: the end of the run solves in this process.
  context.evaluation.beginSolvingAhead(options.jobs, largestGroup);
  int status = 0;
  for (run.replicationNumber = 1; run.replicationNumber <= context.settings.replications;
       ++run.replicationNumber) {
    status = replication(context, run);
    if (status != 0) break;
  }
  context.evaluation.endSolvingAhead();
  return status;
}
