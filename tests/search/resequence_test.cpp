/*
 * Checks the move that rebuilds selected rows of a plan machine by machine. Stage k takes the
 * machine at index k of the entry row and tries it at each earlier position j, the machine
 * displaced from j going to index k; the cheapest trial is the start of the next stage. Stages 1
 * to 5 make 1 + 2 + 3 + 4 + 5 = 15 trials, and one evaluation of the finished plan follows.
 * Scripted costs therefore decide the final rows, and scripted draws decide which rows are
 * rebuilt.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/constants.h"
#include "random/random.h"
#include "search/move_test_support.h"
#include "search/moves.h"

namespace {

class ResequenceTest : public MoveTest {};

// A cost that depends only on the number of the evaluation within the call (0..15).
CostFunction byCall(std::function<int(int)> costOfCall) {
  // A std::function may be copied on its way into the evaluation, and the shared counter keeps all
  // copies at the same call number.
  auto calls = std::make_shared<int>(0);
  return [costOfCall, calls](const LayoutPlan&) { return costOfCall((*calls)++); };
}

TEST_F(ResequenceTest, RebuildsTheRowFromTheCheapestTrialOfEveryStage) {
  LayoutPlan plan = mixedPlan();
  plan[1] = {3, 1, 4, 0, 5, 2};
  const LayoutPlan entry = plan;
  // Stage winners j = 0, 0, 0, 1, 2; equal costs keep the earlier trial.
  evaluation_.reset(
      costSequence({50, 40, 45, 30, 30, 35, 25, 20, 20, 22, 19, 18, 10, 10, 11, 77}, 0));
  draws_.install(random_, {0, 1});  // one period: period 1

  EXPECT_EQ(resequenceRows(context_, plan), 77);  // the final evaluation's cost, not the stage's

  // Positions not reached yet hold 0 in a trial. In stage 2 machine 4 joins 1 3: at j = 0 it
  // displaces 1 and gives 4 3 1, at j = 1 it displaces 3 and gives 1 4 3. Costs 40 and 45 choose
  // the first, from which stage 3 goes on.
  const PlanRow trials[] = {
      {1, 3, 0, 0, 0, 0},                                          // stage 1
      {4, 3, 1, 0, 0, 0}, {1, 4, 3, 0, 0, 0},                      // stage 2
      {0, 3, 1, 4, 0, 0}, {4, 0, 1, 3, 0, 0}, {4, 3, 0, 1, 0, 0},  // stage 3
      {5, 3, 1, 4, 0, 0}, {0, 5, 1, 4, 3, 0}, {0, 3, 5, 4, 1, 0},
      {0, 3, 1, 5, 4, 0}, {2, 5, 1, 4, 3, 0}, {0, 2, 1, 4, 3, 5},
      {0, 5, 2, 4, 3, 1}, {0, 5, 1, 2, 3, 4}, {0, 5, 1, 4, 2, 3},
  };
  // Stops the test here on a wrong count, since the code below indexes the record up to 15.
  ASSERT_EQ(evaluation_.evaluatedPlans().size(), 16u);
  for (std::size_t i = 0; i < std::size(trials); ++i) {
    SCOPED_TRACE(::testing::Message() << "trial " << i);
    LayoutPlan expected = entry;
    expected[1] = trials[i];
    EXPECT_EQ(evaluation_.evaluatedPlans()[i], expected);
  }
  LayoutPlan left = entry;
  left[1] = {0, 5, 2, 4, 3, 1};
  EXPECT_EQ(plan, left);
  EXPECT_EQ(evaluation_.evaluatedPlans()[15], left);
  EXPECT_EQ(draws_.left(), 0);
}

// The result when j = 0 wins each stage: a1 a0, then a2 a0 a1, and so on until a5 stands in front.
PlanRow rotatedRight(const PlanRow& a) { return {a[5], a[0], a[1], a[2], a[3], a[4]}; }
// The result when the last j wins each stage: a1 a0, then a1 a2 a0, so a0 is pushed to the end.
PlanRow rotatedLeft(const PlanRow& a) { return {a[1], a[2], a[3], a[4], a[5], a[0]}; }
// Last trial wins in stages 1, 2, 4, 5 and the first in stage 3.
PlanRow firstTrialInStageThree(const PlanRow& a) { return {a[3], a[2], a[0], a[4], a[5], a[1]}; }

int equalCost(int) { return 500; }
int decreasingCost(int call) { return 1000 - call; }
int largestCost(int) { return kMaxCost; }
// Calls 3 to 5 are the trials of stage 3.
int decreasingButStageThreeLargest(int call) {
  return call >= 3 && call <= 5 ? kMaxCost : 1000 - call;
}

TEST_F(ResequenceTest, RotatesTheSelectedRowsAsTheCostsDecide) {
  struct Case {
    const char* name;
    std::vector<int> draws;  // every draw of the call
    std::set<int> rebuilt;
    int (*cost)(int call);
    PlanRow (*expectedRow)(const PlanRow&);
  };
  // The first draw modulo 3, plus 1, is the number of periods, and the rest choose them. For 4 2 0
  // that is two periods, 2 and 0.
  const Case cases[] = {
      {"one period, equal costs", {0, 2}, {2}, equalCost, rotatedRight},
      {"pair drawn equal then 2 1, equal costs", {1, 0, 3, 2, 1}, {1, 2}, equalCost, rotatedRight},
      {"one period, decreasing costs", {3, 0}, {0}, decreasingCost, rotatedLeft},
      {"three periods with redraws, decreasing costs",
       {2, 1, 4, 0, 3, 5},
       {0, 1, 2},
       decreasingCost,
       rotatedLeft},
      {"two periods, decreasing costs", {4, 2, 0}, {0, 2}, decreasingCost, rotatedLeft},
      // No trial of any stage costs less than the largest cost: the first trial of every
      // stage is taken, as with equal costs.
      {"one period, no trial below the largest cost", {0, 1}, {1}, largestCost, rotatedRight},
      {"three periods, no trial below the largest cost",
       {2, 0, 1, 2},
       {0, 1, 2},
       largestCost,
       rotatedRight},
      {"no trial of stage 3 below the largest cost",
       {0, 0},
       {0},
       decreasingButStageThreeLargest,
       firstTrialInStageThree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new cost function for each case starts its call counter at 0 again.
    evaluation_.reset(byCall(c.cost));
    draws_.install(random_, c.draws);
    const long long before = random_.drawCount();
    const LayoutPlan entry = mixedPlan();
    LayoutPlan plan = entry;
    const int cost = resequenceRows(context_, plan);

    LayoutPlan expected = entry;
    for (int s : c.rebuilt) expected[s] = c.expectedRow(entry[s]);
    EXPECT_EQ(plan, expected);
    EXPECT_TRUE(isPermutationPlan(plan));
    EXPECT_EQ(evaluation_.state.evaluationCount, 16);
    // Calls count from 0, so 15 is the evaluation of the finished plan; decreasing costs give 1000
    // - 15 = 985.
    EXPECT_EQ(cost, c.cost(15));
    EXPECT_EQ(random_.drawCount() - before, static_cast<long long>(c.draws.size()));
    EXPECT_EQ(draws_.left(), 0);
    // Every trial keeps the rows that are not rebuilt.
    for (const LayoutPlan& trial : evaluation_.evaluatedPlans()) {
      for (int s = 0; s < kDesignPeriods; ++s) {
        if (c.rebuilt.count(s) == 0) {
          EXPECT_EQ(trial[s], entry[s]);
        }
      }
    }
  }
}

TEST_F(ResequenceTest, OrderOfThreeDrawnPeriodsDoesNotMatter) {
  // After the first draw, which asks for three periods, these give 0 1 2, then 2 1 0, then 1 0 2
  // with one repeated 1 redrawn. The selected rows change together in a trial, so the recorded
  // plans must agree too.
  const std::vector<std::vector<int>> drawOrders = {{2, 0, 1, 2}, {2, 2, 1, 0}, {2, 1, 1, 0, 2}};
  std::vector<LayoutPlan> firstRecord;
  LayoutPlan firstLeft;
  for (const std::vector<int>& draws : drawOrders) {
    SCOPED_TRACE(::testing::Message() << "first draw " << draws[1]);
    evaluation_.reset(hashedCost);
    draws_.install(random_, draws);
    LayoutPlan plan = mixedPlan();
    resequenceRows(context_, plan);
    EXPECT_EQ(draws_.left(), 0);
    if (firstRecord.empty()) {
      firstRecord = evaluation_.evaluatedPlans();
      firstLeft = plan;
    } else {
      EXPECT_EQ(evaluation_.evaluatedPlans(), firstRecord);
      EXPECT_EQ(plan, firstLeft);
    }
  }
}

}  // namespace
