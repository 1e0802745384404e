#include "search/driver/scripted_moves.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "eval/evaluate.h"
#include "search/moves.h"

namespace {
std::vector<MoveStep> script;
int afterScript = kMaxCost;
int tickStep = 0;
int32_t ticks = 0;
std::vector<MoveCall> calls;
std::function<void(int)> moveHook;

int scriptedMove(char kind, LayoutPlan& plan) {
  const int n = static_cast<int>(calls.size());
  if (moveHook) moveHook(n);
  evaluationCount += kEvaluationsPerMove;
  milpSolveCount += kEvaluationsPerMove;
  milpSeconds += kSecondsPerMove;
  calls.push_back(MoveCall{kind, markerId(plan), false});
  ticks += tickStep;
  plan = markerPlan(2 * n);
  return static_cast<std::size_t>(n) < script.size() ? script[n].moveCost : afterScript;
}
}  // namespace

void setMoveScript(std::vector<MoveStep> steps, int costAfterScript, int ticksPerMove) {
  script = std::move(steps);
  afterScript = costAfterScript;
  tickStep = ticksPerMove;
  ticks = 0;
  calls.clear();
  moveHook = nullptr;
}

void setMoveHook(std::function<void(int)> hook) { moveHook = std::move(hook); }

const std::vector<MoveCall>& moveCalls() { return calls; }

LayoutPlan markerPlan(int id) {
  // Row 1 of fives never occurs in a permutation plan; row 0 carries the number in base 6.
  LayoutPlan plan = zeroPlan();
  plan[0][0] = id % 6;
  plan[0][1] = id / 6 % 6;
  plan[0][2] = id / 36 % 6;
  plan[1].fill(5);
  return plan;
}

int markerId(const LayoutPlan& plan) {
  for (int machine : plan[1])
    if (machine != 5) return -1;
  return plan[0][0] + 6 * plan[0][1] + 36 * plan[0][2];
}

int32_t scriptedTicks() { return ticks; }

int randomInsertionMove(LayoutPlan& plan) { return scriptedMove('r', plan); }

int sweepInsertionMove(LayoutPlan& plan) { return scriptedMove('s', plan); }

int resequenceRows(LayoutPlan& plan) {
  if (calls.empty()) {
    ADD_FAILURE() << "resequenceRows called before any move";
    return kMaxCost;
  }
  const std::size_t n = calls.size() - 1;
  calls.back().resequenced = true;
  plan = markerPlan(2 * static_cast<int>(n) + 1);
  if (n >= script.size() || script[n].resequenceCost == kNoResequence) {
    ADD_FAILURE() << "resequenceRows called after move " << n << ", which scripts none";
    return kMaxCost;
  }
  if (script[n].resequenceLosesModelFile) modelFileFailed = true;
  return script[n].resequenceCost;
}
