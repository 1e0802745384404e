/*
 * Puts the great deluge together from its moves, a water level and the stopping rules, and hands
 * it to the driver, which calls back into the neighbour step at each iteration.
 */
#include "search/great_deluge.h"

#include "search/acceptance.h"
#include "search/driver.h"
#include "search/stopping.h"

DelugeMoves delugeMoves() {
  return DelugeMoves{randomInsertionMove, sweepInsertionMove, resequenceRows};
}

int delugeNeighbour(SearchContext& context, const DelugeMoves& moves, const ReplicationState& state,
                    LayoutPlan& neighbourPlan) {
  const int cost = (context.random.next() % 2 == 1) ? moves.randomInsertion(context, neighbourPlan)
                                                    : moves.sweepInsertion(context, neighbourPlan);
  if (context.evaluation.state.stopped()) return cost;
  // The comparison is strict: at a current cost of 100, a move costing 99 is resequenced and one
  // costing 100 is returned as it is.
  return cost < state.currentCost ? moves.resequence(context, neighbourPlan) : cost;
}

int runReplication(SearchContext& context, RunState& run, const DelugeMoves& moves) {
  // The search keeps a reference to this level, so it must stay alive until the replication
  // returns; a new one is made for each replication.
  WaterLevel level(context.settings.levelDivisor);
  ReplicationSearch search{[&moves](SearchContext& searchContext, const ReplicationState& state,
                                    LayoutPlan& neighbourPlan) {
                             return delugeNeighbour(searchContext, moves, state, neighbourPlan);
                           },
                           level, stoppingRules(context.settings)};
  return runSearchReplication(context, run, search);
}

int runGreatDeluge(const RunOptions& options, SearchContext& context, RunState& run,
                   const DelugeMoves& moves) {
  // With 6 machines and 20 allowed failures the group size passed is 5 * (1 + 15) = 80 plans.
  return runSearch(options, context, run, largestPlanGroup(context),
                   [&moves](SearchContext& searchContext, RunState& searchRun) {
                     return runReplication(searchContext, searchRun, moves);
                   });
}
