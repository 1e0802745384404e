#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "plan/plan.h"

// Stand-ins for the three moves, linked in place of the real ones: each call returns the next
// scripted cost and leaves a numbered marker plan in the neighbour, so a test can tell from the
// plan a later move receives which plan the driver stood on. A scripted clock advances by a
// set number of ticks per move.

constexpr int kNoResequence = -1;

struct MoveStep {
  int moveCost;
  int resequenceCost = kNoResequence;  // what resequenceRows returns after this move
  bool resequenceLosesModelFile = false;  // that resequencing sets modelFileFailed
};

struct MoveCall {
  char kind;          // 'r' random insertion, 's' sweep insertion
  int inputId;        // marker number of the plan the move received; -1 for any other plan
  bool resequenced;   // resequenceRows followed this move
};

// Installs the steps; after the last one every move returns `costAfterScript`. Clears the
// record and the hook and sets the clock to 0 with `ticksPerMove` ticks added by every move.
void setMoveScript(std::vector<MoveStep> steps, int costAfterScript = kMaxCost,
                   int ticksPerMove = 0);

const std::vector<MoveCall>& moveCalls();

// Marker plans: move number n leaves marker 2n, the resequencing after it marker 2n + 1.
LayoutPlan markerPlan(int id);
int markerId(const LayoutPlan& plan);

// Called with the move number at the start of every move, until cleared with an empty one.
void setMoveHook(std::function<void(int)> hook);

// Every move also adds these to the evaluation counters, as real moves do by evaluating.
constexpr int kEvaluationsPerMove = 3;
constexpr double kSecondsPerMove = 0.25;

// The scripted clock, for setDriverTickSource.
int32_t scriptedTicks();
