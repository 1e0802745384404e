#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plan/plan.h"
#include "random/random.h"
#include "search/anneal.h"

// The anneal's parts on their own: the Metropolis threshold, the temperature schedule and the
// moves.

namespace {

TEST(MetropolisRule, ThresholdIsTheCurrentCostPlusTheDrawnRise) {
  struct Case {
    const char* name;
    int current;
    double temperature;
    double u;
    int threshold;
  } const cases[] = {
      {"u = 1: no rise", 1000, 50.0, 1.0, 1000},
      {"u = 1/2: T ln 2", 1000, 100.0, 0.5, 1069},  // 100 x 0.693 = 69.3, cut to 69
      {"u = 1/10: T ln 10", 500, 10.0, 0.1, 523},   // 23.03, cut to 23
      {"cold: no rise", 1000, 0.0, 0.25, 1000},
      {"at the top of the ints", std::numeric_limits<int>::max() - 5, 100.0, 0.01,
       std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MetropolisRule rule;
    rule.start(c.current);
    rule.setThreshold(c.current, c.temperature, c.u);
    EXPECT_EQ(rule.level(), c.threshold);
    const ReplicationState state;
    // A neighbour at the threshold is taken, one above it is not.
    EXPECT_TRUE(rule.accepts(c.threshold, state));
    if (c.threshold < std::numeric_limits<int>::max()) {
      EXPECT_FALSE(rule.accepts(c.threshold + 1, state));
    }
    EXPECT_TRUE(rule.accepts(c.current - 1, state));
  }
}

// Drawn thresholds take an uphill move of d with probability exp(-d / T).
TEST(MetropolisRule, DrawnThresholdsAcceptARiseWithItsProbability) {
  RandomGenerator random(7);
  MetropolisRule rule;
  const ReplicationState state;
  const double temperature = 100.0;
  const int rise = 69;  // exp(-0.69) is about 1/2
  int accepted = 0;
  const int draws = 20000;
  for (int n = 0; n < draws; ++n) {
    rule.drawThreshold(random, 1000, temperature);
    if (rule.accepts(1000 + rise, state)) ++accepted;
  }
  EXPECT_NEAR(static_cast<double>(accepted) / draws, std::exp(-rise / temperature), 0.02);
  EXPECT_EQ(random.drawCount(), 2LL * draws);
}

TEST(AnnealSchedule, StartsFromTheMeanRiseOverLnTwo) {
  struct Case {
    const char* name;
    std::vector<long long> changes;
    double temperature;
  } const cases[] = {
      {"rises only", {10, 20, 30}, 20.0 / std::log(2.0)},
      {"falls left out", {-50, 40, 0, -3, 60}, 50.0 / std::log(2.0)},
      {"no rise", {-5, 0}, 1.0},
      {"no sample", {}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(initialTemperature(c.changes), c.temperature);
  }
}

TEST(AnnealSchedule, CoolsGeometricallyToTheFinalTemperatureAtTheLastMove) {
  const int moves = 101;
  // No reheat: a stretch longer than the replication.
  AnnealSchedule schedule(1000.0, 1.0, moves, moves + 1, 500.0);
  EXPECT_DOUBLE_EQ(schedule.temperature(), 1000.0);
  double previous = schedule.temperature();
  for (int move = 1; move < moves; ++move) {
    schedule.endMove(false);
    // Each move the same factor: 1000^(-1/100).
    EXPECT_NEAR(schedule.temperature() / previous, std::pow(1000.0, -0.01), 1e-12);
    if (move == 50) {
      EXPECT_NEAR(schedule.temperature(), std::sqrt(1000.0), 1e-9);
    }
    previous = schedule.temperature();
  }
  EXPECT_EQ(schedule.moves(), moves - 1);
  EXPECT_DOUBLE_EQ(schedule.temperature(), 1.0);  // the last move's
}

TEST(AnnealSchedule, ReheatsAfterAStretchWithoutANewBestAndStillEndsCold) {
  const int moves = 100;
  AnnealSchedule schedule(1000.0, 1.0, moves, 10, 300.0);
  // New bests keep the temperature falling.
  for (int move = 1; move <= 60; ++move) schedule.endMove(true);
  const double cooled = schedule.temperature();
  EXPECT_LT(cooled, 300.0);
  for (int move = 1; move < 10; ++move) schedule.endMove(false);
  EXPECT_LT(schedule.temperature(), cooled);
  // The tenth move in a row without a new best raises it.
  schedule.endMove(false);
  EXPECT_DOUBLE_EQ(schedule.temperature(), 300.0);
  while (schedule.moves() < moves - 1) schedule.endMove(true);
  EXPECT_DOUBLE_EQ(schedule.temperature(), 1.0);
}

// Every move keeps the rows permutations and changes only the rows and locations it names.
TEST(AnnealMoves, ChangeTheirRowsAndKeepPermutations) {
  RandomGenerator random(3);
  const int machines = 7;
  const int periods = 4;
  LayoutPlan plan = makeInitialPlan(random, machines, periods);
  int kinds[3] = {0, 0, 0};
  for (int n = 0; n < 3000; ++n) {
    const AnnealMove move = drawAnnealMove(random, machines, periods);
    ASSERT_NE(move.a, move.b);
    ASSERT_LE(0, move.first);
    ASSERT_LE(move.first, move.last);
    ASSERT_LT(move.last, periods);
    ++kinds[static_cast<int>(move.kind)];
    const LayoutPlan before = plan;
    applyAnnealMove(move, plan);
    ASSERT_TRUE(isPermutationPlan(plan));
    for (int s = 0; s < periods; ++s) {
      const bool changed = s >= move.first && s <= move.last;
      EXPECT_EQ(plan[static_cast<size_t>(s)] != before[static_cast<size_t>(s)], changed);
      if (changed && move.kind != AnnealMove::Kind::insertion) {
        EXPECT_EQ(plan[static_cast<size_t>(s)][static_cast<size_t>(move.a)],
                  before[static_cast<size_t>(s)][static_cast<size_t>(move.b)]);
      }
    }
    if (move.kind == AnnealMove::Kind::rowSwap) {
      EXPECT_EQ(move.first, move.last);
    }
  }
  // About 70 / 25 / 5 in hundredths.
  EXPECT_NEAR(kinds[0] / 3000.0, kAnnealRowSwapShare / 100.0, 0.04);
  EXPECT_NEAR(kinds[1] / 3000.0, kAnnealBlockSwapShare / 100.0, 0.04);
}

}  // namespace
