#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "clock/clock.h"
#include "data/instance.h"
#include "eval/evaluation.h"
#include "io/console.h"
#include "plan/plan.h"
#include "random/random.h"

// Limits of the great deluge search, the defaults of SearchSettings.
constexpr int kReplications = 10;
constexpr int kMaxIterations = 100;   // iterations per replication at most
constexpr int kStagnationLimit = 20;  // consecutive rejections that end a replication
constexpr double kTimeLimitSeconds = 600.0;
constexpr int kLevelDivisor = 100;   // the level falls by initialCost / 100 per iteration
constexpr int kFailuresPerCall = 6;  // failed trials that end an insertion move
// Moves of an annealing replication, the anneal's default for SearchSettings::iterations: where
// moves are evaluated, and, per pair of locations (N x N of them), where they are costed by
// their change (forced_assignment.h): 288000 at N = 12, 3200000 at N = 40, a run then taking
// about as long as the deluge's.
constexpr int kAnnealMoves = 1500;
constexpr int kAnnealChangeMovesPerPair = 2000;

// The least machines x products at which the searches evaluate their candidates lazily. The
// evaluations of seeded deluge runs took, in instructions, 0.86 of full evaluation's at
// 8 x 8 x 4, 0.95 at 10 x 12 x 5 and 0.61 at 15 x 15 x 5 (the anneal's 0.77 and 0.71); on the
// bundled 6 x 6 x 3 example, whose period solves take microseconds, the bounds cost more than
// the solves they save (1.5).
constexpr int kLazyMovesLeastSize = 64;

// Which search a run makes: the great deluge (the default) or the simulated annealing.
enum class SearchKind { deluge, anneal };

// "deluge" or "anneal"; and back (false for another word).
inline const char* searchName(SearchKind search) {
  return search == SearchKind::anneal ? "anneal" : "deluge";
}
inline bool parseSearchName(const std::string& name, SearchKind& search) {
  if (name != "deluge" && name != "anneal") return false;
  search = name == "anneal" ? SearchKind::anneal : SearchKind::deluge;
  return true;
}

// The settings of a search.
struct SearchSettings {
  SearchKind search = SearchKind::deluge;
  int replications = kReplications;
  int iterations = kMaxIterations;  // the anneal's moves per replication
  int rejections = kStagnationLimit;
  double timeLimitSeconds = kTimeLimitSeconds;  // per replication, elapsed time
  int levelDivisor = kLevelDivisor;
  int moveFailures = kFailuresPerCall;
  // 1: a candidate whose cost matters only below a bound is evaluated only as far as that
  // bound needs (PlanEvaluator::evaluatePlanBelow); 0: every candidate's cost in full. The run's
  // decisions, records and output are the same either way.
  int lazy = 1;
};

// How the search costed the plans it judged: by their change from the current plan, which is
// no evaluation, or by the evaluation.
struct CandidateCounts {
  long long costedByChange = 0;
  long long costedByEvaluation = 0;
};

// Everything the search works with: the instance, the evaluation of its plans, the one random
// generator of the run, the console its lines go to, the settings and the clock: what the moves
// and the driver take.
struct SearchContext {
  const Instance& instance;
  PlanEvaluator& evaluation;
  RandomGenerator& random;
  Console& console;
  SearchSettings settings = {};
  // The clock that elapsed time is read from; a test sets its own.
  std::function<int32_t()> ticks = clockTicks;
  CandidateCounts candidates = {};  // counted over the whole run
};
