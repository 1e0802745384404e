/*
 * Decides whether a search moves to a neighbour. judgeNeighbour records a new best itself and asks
 * the rule about other neighbours; WaterLevel answers from a level that start sets and
 * endIteration moves by a fixed step.
 */
#include "search/acceptance.h"

#include <algorithm>
#include <limits>

void WaterLevel::start(int initialCost) {
  level_ = initialCost;
  // Integer division: cost 1000 with divisor 300 gives step 3. The divisor must not be 0.
  step_ = initialCost / levelDivisor_;
}

bool WaterLevel::accepts(int cost, const ReplicationState&) { return cost <= level_; }

void WaterLevel::endIteration() {
  // Below every cost the level accepts nothing but a new best, however many iterations a
  // replication is given.
  const long long next = static_cast<long long>(level_) - step_;
  level_ = static_cast<int>(std::clamp<long long>(next, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

bool judgeNeighbour(AcceptanceRule& rule, ReplicationState& state, const LayoutPlan& neighbourPlan,
                    int cost) {
  // A cost equal to the best is not a new best, so the rule decides on it.
  const bool newReplicationBest = cost < state.bestCost;
  if (newReplicationBest) {
    state.bestCost = cost;
    state.bestPlan = neighbourPlan;
  }
  const bool accepted = newReplicationBest || rule.accepts(cost, state);
  if (accepted) {
    state.currentCost = cost;
    state.currentPlan = neighbourPlan;
    state.stagnationCount = 0;
  } else {
    ++state.stagnationCount;
  }
  return accepted;
}
