#pragma once

#include <cstdint>
#include <functional>

#include "clock/clock.h"
#include "data/instance.h"
#include "eval/evaluation.h"
#include "plan/plan.h"
#include "random/random.h"

// Limits of the great deluge search, the defaults of SearchSettings.
constexpr int kReplications = 10;
constexpr int kMaxIterations = 100;   // iterations per replication at most
constexpr int kStagnationLimit = 20;  // consecutive rejections that end a replication
constexpr double kTimeLimitSeconds = 600.0;
constexpr int kLevelDivisor = 100;   // the level falls by initialCost / 100 per iteration
constexpr int kFailuresPerCall = 6;  // failed trials that end an insertion move

// The settings of a search.
struct SearchSettings {
  int replications = kReplications;
  int iterations = kMaxIterations;
  int rejections = kStagnationLimit;
  double timeLimitSeconds = kTimeLimitSeconds;  // per replication, elapsed time
  int levelDivisor = kLevelDivisor;
  int moveFailures = kFailuresPerCall;
};

// Everything the search works with: the instance, the evaluation of its plans, the one random
// generator of the run, the settings and the clock: what the moves and the driver take.
struct SearchContext {
  const Instance& instance;
  PlanEvaluator& evaluation;
  RandomGenerator& random;
  SearchSettings settings = {};
  // The clock that elapsed time is read from; a test sets its own.
  std::function<int32_t()> ticks = clockTicks;
};
