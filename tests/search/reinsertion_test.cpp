/*
 * Checks how a machine is taken from one position of a plan row and put back at another, from the
 * operation on a single row up to the choice of the cheapest target. Row results are compared with
 * fixed rows and with movedTo. The fixture tests first script the draws or the costs, then call
 * through context_ and compare the result with what the evaluation recorded. A script has to be in
 * place before its call, and a reset between cases clears the record so that cases do not mix.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "data/constants.h"
#include "random/random.h"
#include "search/move_test_support.h"
#include "search/moves.h"
#include "search/neighbours.h"

namespace {

const PlanRow kIdentity = {0, 1, 2, 3, 4, 5};

TEST(ReinsertMachine, PutsTheMachineAtToAndKeepsTheOthersInOrder) {
  struct Case {
    PlanRow row;
    int from;
    int to;
    PlanRow expected;
  };
  // The target position counts in the finished row. For 5 4 3 2 1 0 from 1 to 3, taking out
  // machine 4 leaves 5 3 2 1 0, and putting it back at index 3 gives 5 3 2 4 1 0. Between
  // neighbouring positions both directions give the same row, as 2 to 3 and 3 to 2 show.
  const Case cases[] = {
      {kIdentity, 1, 4, {0, 2, 3, 4, 1, 5}},
      {kIdentity, 4, 1, {0, 4, 1, 2, 3, 5}},
      {kIdentity, 0, 5, {1, 2, 3, 4, 5, 0}},
      {kIdentity, 5, 0, {5, 0, 1, 2, 3, 4}},
      {kIdentity, 2, 3, {0, 1, 3, 2, 4, 5}},
      {kIdentity, 3, 2, {0, 1, 3, 2, 4, 5}},
      {{0, 1, 2, 3, 4, 5}, 1, 3, {0, 2, 3, 1, 4, 5}},
      {{5, 4, 3, 2, 1, 0}, 1, 3, {5, 3, 2, 4, 1, 0}},
      {{2, 0, 5, 1, 3, 4}, 0, 3, {0, 5, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << " to " << c.to);
    EXPECT_EQ(reinsertMachine(c.row, c.from, c.to), c.expected);
  }
}

TEST(ReinsertMachine, EqualsRemovingAndInsertingForEveryPairOfPositions) {
  const PlanRow row = {4, 2, 0, 5, 1, 3};
  for (int from = 0; from < kDesignMachines; ++from) {
    for (int to = 0; to < kDesignMachines; ++to) {
      if (to == from) continue;
      SCOPED_TRACE(::testing::Message() << "from " << from << " to " << to);
      EXPECT_EQ(reinsertMachine(row, from, to), movedTo(row, from, to));
    }
  }
}

class DrawPeriodsTest : public MoveTest {};

TEST_F(DrawPeriodsTest, TakesDrawsModuloThreeAndRedrawsAsStated) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> draws;  // exactly the draws the call must take
    std::vector<int> expected;
  };
  // A pair of equal values is thrown away whole, while with three periods only a value that
  // repeats an earlier one is drawn again. The order of drawing is kept: 5 and 3 give 2 and 0, not
  // 0 and 2.
  const Case cases[] = {
      {"one period", 1, {7}, {1}},
      {"two periods at once", 2, {5, 3}, {2, 0}},
      // An equal pair is redrawn whole: 1 1, then 2 2, then 0 2.
      {"two periods after equal pairs", 2, {4, 1, 2, 5, 0, 5}, {0, 2}},
      // A second draw equal to the first of a pair does not keep the first: 2 0 after 0 0.
      {"pair redrawn from the first", 2, {3, 6, 2, 0}, {2, 0}},
      {"three periods at once", 3, {1, 2, 3}, {1, 2, 0}},
      // 2; then 2 and 2 are taken, 0; then 2 and 0 are taken, 1.
      {"three periods with redraws", 3, {2, 5, 8, 3, 5, 6, 4}, {2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    draws_.install(random_, c.draws);
    // Only the difference is compared below, so draws counted in earlier cases do not matter.
    const long long before = random_.drawCount();
    EXPECT_EQ(drawPeriods(context_, c.count), c.expected);
    EXPECT_EQ(random_.drawCount() - before, static_cast<long long>(c.draws.size()));
    EXPECT_EQ(draws_.left(), 0);
  }
}

TEST_F(DrawPeriodsTest, SeededDrawsGiveDistinctPeriods) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    random_.seed(seed);
    for (int count = 1; count <= kDesignPeriods; ++count) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", count " << count);
      const std::vector<int> periods = drawPeriods(context_, count);
      ASSERT_EQ(periods.size(), static_cast<std::size_t>(count));
      // A set drops duplicates, so equal sizes mean that no period came twice.
      EXPECT_EQ(std::set<int>(periods.begin(), periods.end()).size(), periods.size());
      for (int p : periods) EXPECT_TRUE(p >= 0 && p < kDesignPeriods) << p;
    }
  }
}

class BestReinsertionTest : public MoveTest {};

TEST_F(BestReinsertionTest, CostsTheFiveOtherPositionsInAscendingOrder) {
  struct Case {
    std::vector<int> periods;
    int from;
  };
  const Case cases[] = {{{0}, 0}, {{2}, 5}, {{1, 2}, 3}, {{2, 0, 1}, 1}};
  const LayoutPlan plan = mixedPlan();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from);
    // One cost for all plans makes the candidates tie, so the record shows the plain order of the
    // trials.
    evaluation_.reset([](const LayoutPlan&) { return 7; });
    LayoutPlan best = zeroPlan(kDesignMachines, kDesignPeriods);
    bestReinsertion(context_, plan, c.periods, c.from, best);
    std::vector<LayoutPlan> expected;
    for (int to = 0; to < kDesignMachines; ++to) {
      if (to == c.from) continue;
      // Each candidate starts from the unchanged plan, not from the candidate before it.
      LayoutPlan candidate = plan;
      for (int p : c.periods) candidate[p] = movedTo(plan[p], c.from, to);
      expected.push_back(candidate);
    }
    EXPECT_EQ(evaluation_.evaluatedPlans(), expected);
  }
}

TEST_F(BestReinsertionTest, MovesTheSamePositionsInEverySelectedRow) {
  const LayoutPlan plan = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {1, 2, 0, 4, 5, 3}};
  // Candidates for from 1: to 0, 2, 3, 4, 5; the third (to 3) is the cheapest.
  evaluation_.reset(costSequence({9, 9, 4, 9, 9}, 99));
  LayoutPlan best = zeroPlan(kDesignMachines, kDesignPeriods);
  // The rows share positions, not machine numbers: row 0 moves machine 1 and row 1 moves machine
  // 4, both from 1 to 3, while row 2 stays as it was.
  EXPECT_EQ(bestReinsertion(context_, plan, {0, 1}, 1, best), 4);
  const LayoutPlan expected = {{0, 2, 3, 1, 4, 5}, {5, 3, 2, 4, 1, 0}, {1, 2, 0, 4, 5, 3}};
  EXPECT_EQ(best, expected);
}

TEST_F(BestReinsertionTest, KeepsTheLowestToAmongEqualCosts) {
  struct Case {
    std::vector<int> costs;  // for to = 0, 1, 3, 4, 5 (from 2)
    int expectedCost;
    int expectedTo;
  };
  // A later candidate must be strictly cheaper to replace the best one. In the first case position
  // 1 costs 3, and the equal costs at 3 and 5 change nothing. In the last case the third cost
  // belongs to position 3, because position 2 is where the machine already stands.
  const Case cases[] = {
      {{5, 3, 3, 8, 3}, 3, 1},
      {{6, 6, 6, 6, 6}, 6, 0},
      {{9, 8, 7, 6, 5}, 5, 5},
      {{4, 9, 1, 1, 2}, 1, 3},
  };
  const LayoutPlan plan = mixedPlan();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "expected to " << c.expectedTo);
    evaluation_.reset(costSequence(c.costs, 99));
    LayoutPlan best = zeroPlan(kDesignMachines, kDesignPeriods);
    EXPECT_EQ(bestReinsertion(context_, plan, {2}, 2, best), c.expectedCost);
    LayoutPlan expected = plan;
    expected[2] = movedTo(plan[2], 2, c.expectedTo);
    EXPECT_EQ(best, expected);
  }
}

TEST_F(BestReinsertionTest, NoCandidateBelowTheLargestCostLeavesTheBestPlanAlone) {
  evaluation_.reset([](const LayoutPlan&) { return kMaxCost; });
  // Rows with repeated machines cannot come from a reinsertion, so a write to the best plan would
  // show. All five candidates are costed, but a cost equal to kMaxCost is no improvement.
  const LayoutPlan untouched = {{1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3}};
  LayoutPlan best = untouched;
  EXPECT_EQ(bestReinsertion(context_, mixedPlan(), {1}, 4, best), kMaxCost);
  EXPECT_EQ(best, untouched);
  EXPECT_EQ(evaluation_.state.evaluationCount, 5);
}

}  // namespace
