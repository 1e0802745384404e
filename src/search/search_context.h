#pragma once

#include <cstdint>
#include <functional>

#include "data/instance.h"
#include "eval/evaluation.h"
#include "clock/clock.h"
#include "plan/plan.h"
#include "random/random.h"

// Limits of the great deluge search, the defaults of SearchSettings.
constexpr int kReplications = 10;
constexpr int kMaxIterations = 100;     // iterations per replication at most
constexpr int kStagnationLimit = 20;    // consecutive rejections that end a replication
constexpr double kTimeLimitSeconds = 600.0;
constexpr int kLevelDivisor = 100;      // the level falls by initialCost / 100 per iteration
constexpr int kFailuresPerCall = 6;     // failed trials that end an insertion move

// The settings of a search.
struct SearchSettings {
  int replications = kReplications;
  int iterations = kMaxIterations;
  int rejections = kStagnationLimit;
  double timeLimitSeconds = kTimeLimitSeconds;  // per replication, elapsed time
  int levelDivisor = kLevelDivisor;
  int moveFailures = kFailuresPerCall;
};

struct SearchContext;

// A move of the search: changes `plan` in place into a neighbour and returns its cost.
using SearchMove = std::function<int(SearchContext& context, LayoutPlan& plan)>;

// The moves the driver makes, each called through here: programMoves() unless a test of the
// driver hands in its own.
struct SearchMoves {
  SearchMove randomInsertion;
  SearchMove sweepInsertion;
  SearchMove resequence;  // made on a neighbour cheaper than the current plan
};

// The program's moves (search/moves.h): randomInsertionMove, sweepInsertionMove and
// resequenceRows.
SearchMoves programMoves();

// Everything the search works with: the instance, the evaluation of its plans, the one random
// generator of the run, the settings, the clock and the moves.
struct SearchContext {
  const Instance& instance;
  PlanEvaluator& evaluation;
  RandomGenerator& random;
  SearchSettings settings = {};
  // The clock that elapsed time is read from; a test sets its own.
  std::function<int32_t()> ticks = clockTicks;
  // The moves the driver makes.
  SearchMoves moves = programMoves();
};

// The most trials after the one in hand whose candidates an insertion move announces as spare
// work. Announcing every trial left made a move cost time quadratic in --move-failures (3000:
// 4.3 s for one iteration of the bundled example, before a single model was solved ahead);
// more than this many trials ahead keep no worker busier than these do.
constexpr int kMostSpareTrials = 15;

// The trials after the one in hand that a move announces, with `left` failures to go.
inline int spareTrials(int left) { return left < kMostSpareTrials ? left : kMostSpareTrials; }

// The most plans the search announces at once (solvePlansAhead), spare ones included: the
// N - 1 candidates of a trial with those of the trials after it that may follow.
inline int largestPlanGroup(const SearchContext& context) {
  return (context.instance.machines - 1) * (1 + spareTrials(context.settings.moveFailures - 1));
}
