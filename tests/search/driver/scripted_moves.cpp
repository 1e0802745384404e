/*
 * Plays back a fixed list of costs as the deluge's three moves and records what each call
 * received. Both insertion kinds share move(), which appends to calls_; resequence() takes the
 * last entry to find its step in the script. The plans left behind are numbered markers, so
 * markerId() on the next input tells which one the driver kept.
 */
#include "search/driver/scripted_moves.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "data/instance.h"
#include "eval/evaluation.h"

void ScriptedMoves::setScript(std::vector<MoveStep> steps, int costAfterScript, int ticksPerMove) {
  script_ = std::move(steps);
  afterScript_ = costAfterScript;
  tickStep_ = ticksPerMove;
  ticks_ = 0;
  calls_.clear();
  hook_ = nullptr;
}

DelugeMoves ScriptedMoves::moves() {
  return DelugeMoves{
      [this](SearchContext& context, LayoutPlan& plan) { return move('r', context, plan); },
      [this](SearchContext& context, LayoutPlan& plan) { return move('s', context, plan); },
      [this](SearchContext& context, LayoutPlan& plan) { return resequence(context, plan); }};
}

int ScriptedMoves::move(char kind, SearchContext& context, LayoutPlan& plan) {
  // The count before this call is recorded, so numbers start at 0 and the hook does not yet see
  // this move in calls().
  const int n = static_cast<int>(calls_.size());
  if (hook_) hook_(n);
  EvaluationState& counters = context.evaluation.state;
  counters.evaluationCount += kEvaluationsPerMove;
  counters.milpSolveCount += kEvaluationsPerMove;
  counters.milpSeconds += kSecondsPerMove;
  // The input's number must be read before the plan is overwritten below.
  calls_.push_back(MoveCall{kind, markerId(plan), false});
  ticks_ += tickStep_;
  plan = markerPlan(2 * n);
  return static_cast<size_t>(n) < script_.size() ? script_[n].moveCost : afterScript_;
}

int ScriptedMoves::resequence(SearchContext& context, LayoutPlan& plan) {
  if (calls_.empty()) {
    ADD_FAILURE() << "resequenceRows called before any move";
    return kMaxCost;
  }
  const size_t n = calls_.size() - 1;
  calls_.back().resequenced = true;
  plan = markerPlan(2 * static_cast<int>(n) + 1);
  // The length is tested first because moves past the script's end have no step to index.
  if (n >= script_.size() || script_[n].resequenceCost == kNoResequence) {
    ADD_FAILURE() << "resequenceRows called after move " << n << ", which scripts none";
    return kMaxCost;
  }
  if (script_[n].resequenceLosesModelFile) context.evaluation.state.modelFileFailed = true;
  return script_[n].resequenceCost;
}

LayoutPlan markerPlan(int id) {
  // Row 1 of fives never occurs in a permutation plan; row 0 carries the number in base 6.
  LayoutPlan plan = zeroPlan(kDesignMachines, kDesignPeriods);
  // For example 45 is stored as 3, 1, 1 and read back as 3 + 6 + 36. Numbers from 216 on wrap
  // around to 0, so only the first 108 moves have distinct markers.
  plan[0][0] = id % 6;
  plan[0][1] = id / 6 % 6;
  plan[0][2] = id / 36 % 6;
  plan[1].assign(kDesignMachines, 5);
  return plan;
}

int markerId(const LayoutPlan& plan) {
  if (planPeriods(plan) < 2 || planMachines(plan) < 3) return -1;
  for (int machine : plan[1])
    if (machine != 5) return -1;
  return plan[0][0] + 6 * plan[0][1] + 36 * plan[0][2];
}
