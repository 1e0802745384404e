#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "data/constants.h"
#include "plan/plan.h"
#include "search/great_deluge.h"
#include "search/search_context.h"

// Stand-ins for the three moves, handed to the great deluge in place of delugeMoves(): each call
// returns the next scripted cost and leaves a numbered marker plan in the neighbour, so a test
// can tell from the plan a later move receives which plan the driver stood on. A scripted clock
// advances by a set number of ticks per move.

constexpr int kNoResequence = -1;

struct MoveStep {
  int moveCost;
  int resequenceCost = kNoResequence;     // what resequenceRows returns after this move
  bool resequenceLosesModelFile = false;  // that resequencing sets modelFileFailed
};

struct MoveCall {
  char kind;         // 'r' random insertion, 's' sweep insertion
  int inputId;       // marker number of the plan the move received; -1 for any other plan
  bool resequenced;  // resequenceRows followed this move
};

// Every move also adds these to the evaluation's counters, as real moves do by evaluating.
constexpr int kEvaluationsPerMove = 3;
constexpr double kSecondsPerMove = 0.25;

class ScriptedMoves {
 public:
  ScriptedMoves() = default;
  // The moves and the clock handed out refer to this object.
  ScriptedMoves(const ScriptedMoves&) = delete;
  ScriptedMoves& operator=(const ScriptedMoves&) = delete;

  // Installs the steps; after the last one every move returns `costAfterScript`. Clears the
  // record and the hook and sets the clock to 0 with `ticksPerMove` ticks added by every move.
  void setScript(std::vector<MoveStep> steps, int costAfterScript = kMaxCost, int ticksPerMove = 0);

  // Called with the move number at the start of every move, until cleared with an empty one.
  void setHook(std::function<void(int)> hook) { hook_ = std::move(hook); }

  // The moves made since the script was set, in order.
  const std::vector<MoveCall>& calls() const { return calls_; }

  // The three moves, for runReplication and runGreatDeluge.
  DelugeMoves moves();

  // The scripted clock, for SearchContext::ticks.
  std::function<int32_t()> clock() {
    return [this] { return ticks_; };
  }

 private:
  int move(char kind, SearchContext& context, LayoutPlan& plan);
  int resequence(SearchContext& context, LayoutPlan& plan);

  std::vector<MoveStep> script_;
  int afterScript_ = kMaxCost;
  int tickStep_ = 0;
  int32_t ticks_ = 0;
  std::vector<MoveCall> calls_;
  std::function<void(int)> hook_;
};

// Marker plans: move number n leaves marker 2n, the resequencing after it marker 2n + 1.
LayoutPlan markerPlan(int id);
int markerId(const LayoutPlan& plan);
