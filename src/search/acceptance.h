#pragma once

// Whether the search moves on to the neighbour it has made. The replication's best is kept
// whatever the rule (judgeNeighbour); the rule decides on every other neighbour.

#include "plan/plan.h"
#include "search/search_state.h"

// An acceptance rule, told of the replication's start and of every iteration that does not end
// it on a row of rejections. The great deluge's water level is one; another search brings its
// own.
class AcceptanceRule {
 public:
  virtual ~AcceptanceRule() = default;
  // Starts a replication whose initial plan costs `initialCost`.
  virtual void start(int initialCost) = 0;
  // Whether a neighbour of `cost`, not a new replication best, is taken while the search stands
  // on `state`.
  virtual bool accepts(int cost, const ReplicationState& state) = 0;
  // After an iteration's decision, unless its rejection ended the replication.
  virtual void endIteration() = 0;
  // The bound that a neighbour is judged against now, the trace's level column.
  virtual int level() const = 0;
};

// The great deluge's water level: it starts at the initial cost and falls by
// initialCost / levelDivisor (truncated) after every iteration; a neighbour that costs no more
// than the level is accepted.
class WaterLevel : public AcceptanceRule {
 public:
  explicit WaterLevel(int levelDivisor) : levelDivisor_(levelDivisor) {}
  void start(int initialCost) override;
  bool accepts(int cost, const ReplicationState& state) override;
  // The level stops at the lowest int instead of wrapping round; from an initial cost below 0
  // the step is below 0 and the level rises, up to the largest int.
  void endIteration() override;
  int level() const override { return level_; }
  // How far the level falls after each iteration.
  int step() const { return step_; }

 private:
  int levelDivisor_;
  int level_ = 0;
  int step_ = 0;
};

// Takes `neighbourPlan` as the replication's best when it costs less than that best, and as the
// current plan when it is such a new best (whatever the rule, which is not asked then) or `rule`
// accepts it; the stagnation count goes back to 0 on acceptance and up by one on rejection.
// Returns whether the neighbour was accepted.
bool judgeNeighbour(AcceptanceRule& rule, ReplicationState& state, const LayoutPlan& neighbourPlan,
                    int cost);
