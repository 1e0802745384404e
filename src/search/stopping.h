#pragma once

// The rules that end a replication, each tested at its own point of an iteration: the row of
// rejections right after the decision, the time after the level has moved, the number of
// iterations last (driver.h).

#include "search/search_context.h"
#include "search/search_state.h"

struct StoppingRules {
  int iterations = kMaxIterations;              // iterations per replication at most
  int rejections = kStagnationLimit;            // consecutive rejections that end a replication
  double timeLimitSeconds = kTimeLimitSeconds;  // elapsed time since the replication began

  // The rejection just counted is the `rejections`-th in a row.
  bool rejectionsReached(const ReplicationState& state) const {
    return state.stagnationCount == rejections;
  }
  // More than the time limit has passed; exactly the limit is within it.
  bool timeExceeded(double elapsedSeconds) const { return elapsedSeconds > timeLimitSeconds; }
  // The replication has completed its iterations.
  bool iterationsReached(const ReplicationState& state) const {
    return state.iteration >= iterations;
  }
};

// The stopping rules that `settings` give.
StoppingRules stoppingRules(const SearchSettings& settings);
