// The deluge's moves with lazy evaluation against the same moves costing every candidate in
// full: where the evaluation answers a candidate at or above its bound with the bound alone, a
// move makes the same draws and trials and leaves the same plan and cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/instance.h"
#include "random/random.h"
#include "search/moves.h"
#include "search/scripted_evaluation.h"
#include "search/search_context.h"
#include "support/collected_console.h"

namespace {

using Move = int (*)(SearchContext&, LayoutPlan&);

struct MoveCase {
  const char* name;
  Move move;
};

const MoveCase kMoves[] = {
    {"random insertion", randomInsertionMove},
    {"sweep insertion", sweepInsertionMove},
    {"resequencing", resequenceRows},
};

// A cost with many distinct values and ties, of any sizes.
int spreadCost(const LayoutPlan& plan) {
  long long sum = 0;
  for (int s = 0; s < planPeriods(plan); ++s)
    for (int u = 0; u < planMachines(plan); ++u)
      sum += (s * 31 + u + 1) * (plan[s][u] + 3) * 7919LL;
  return 1000 + static_cast<int>(sum % 997);
}

// Rows that differ from one another: row s turned by s places.
LayoutPlan turnedRows(int machines, int periods) {
  LayoutPlan plan = zeroPlan(machines, periods);
  for (int s = 0; s < periods; ++s)
    for (int u = 0; u < machines; ++u) plan[s][u] = (u + s) % machines;
  return plan;
}

// What one call of a move gave.
struct Outcome {
  LayoutPlan left;
  int cost = 0;
  int evaluations = 0;
  int nextDraw = 0;  // the generator's next value afterwards
  int bestEverCost = 0;
};

Outcome callMove(const Instance& instance, Move move, uint32_t seed, int lazy, bool atCutoffs,
                 int& cutOff) {
  ScriptedEvaluation evaluation(instance, spreadCost);
  evaluation.answerAtCutoffs(atCutoffs);
  // A run whose best plan so far is far cheaper than any here: the cutoffs are the moves' own.
  evaluation.state.bestEverCost = 0;
  RandomGenerator random(seed);
  CollectedConsole console;
  SearchContext context{instance, evaluation, random, console};
  context.settings.lazy = lazy;
  Outcome outcome;
  outcome.left = turnedRows(instance.machines, instance.periods);
  outcome.cost = move(context, outcome.left);
  outcome.evaluations = evaluation.state.evaluationCount;
  outcome.nextDraw = random.next();
  outcome.bestEverCost = evaluation.state.bestEverCost;
  cutOff += evaluation.cutOffCalls();
  return outcome;
}

TEST(LazyMoves, SameMoveWhetherCandidatesAboveTheirBoundAreCostedOrNot) {
  struct SizeCase {
    const char* name;
    int machines, products, periods;
    bool cuts;  // the moves evaluate lazily at this size
  };
  const SizeCase sizes[] = {
      {"15 x 15 x 5", 15, 15, 5, true}, {"14 x 13 x 3", 14, 13, 3, true},
      {"10 x 12 x 5", 10, 12, 5, true}, {"8 x 8 x 4", 8, 8, 4, true},
      {"6 x 6 x 3", 6, 6, 3, false},
  };
  for (const SizeCase& size : sizes) {
    SCOPED_TRACE(size.name);
    const Instance instance = makeInstance(size.machines, size.products, size.periods);
    for (const MoveCase& move : kMoves) {
      SCOPED_TRACE(move.name);
      int cutOff = 0;
      for (uint32_t seed : {1u, 2u, 3u, 17u}) {
        SCOPED_TRACE(seed);
        int unused = 0;
        const Outcome full = callMove(instance, move.move, seed, 1, false, unused);
        const Outcome lazy = callMove(instance, move.move, seed, 1, true, cutOff);
        EXPECT_EQ(lazy.left, full.left);
        EXPECT_EQ(lazy.cost, full.cost);
        EXPECT_EQ(lazy.evaluations, full.evaluations);
        EXPECT_EQ(lazy.nextDraw, full.nextDraw);
        EXPECT_EQ(lazy.bestEverCost, full.bestEverCost);
        // With the setting off nothing is asked below a cutoff.
        int offCuts = 0;
        const Outcome off = callMove(instance, move.move, seed, 0, true, offCuts);
        EXPECT_EQ(offCuts, 0);
        EXPECT_EQ(off.left, full.left);
      }
      EXPECT_EQ(cutOff > 0, size.cuts) << cutOff;
    }
  }
}

}  // namespace
