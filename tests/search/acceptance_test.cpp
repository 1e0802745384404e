// The acceptance part on its own: the water level as it starts and moves, and the decision that
// keeps the replication's best whatever the rule.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "plan/plan.h"
#include "search/acceptance.h"
#include "search/search_state.h"

namespace {

// Checks the water level rule and judgeNeighbour by direct calls, with no search loop around them.
// The level tests call start once, then endIteration once per step, and compare the level or the
// answers of accepts after each. The judge tests hand judgeNeighbour a prepared ReplicationState
// and read back what it changed there. A counting stub stands in for the rule first, so the
// decision can be told apart from the rule's own arithmetic; the last test joins judgeNeighbour
// with a real WaterLevel.
constexpr int kLowest = std::numeric_limits<int>::min();
constexpr int kLargest = std::numeric_limits<int>::max();

struct LevelCase {
  const char* name;
  int levelDivisor;
  int initialCost;
  std::vector<int> levels;  // the level after start, then after each endIteration
};

// The step is the initial cost divided by the divisor, and each iteration subtracts it. 1999 / 100
// gives 19, so the level goes 1999, 1980, 1961; -250 / 100 gives -2, so subtracting it raises the
// level to -248.
TEST(WaterLevel, StartsAtTheInitialCostAndMovesByItsStepWithinTheIntRange) {
  const LevelCase cases[] = {
      {"falls by a hundredth of the initial cost", 100, 1000, {1000, 990, 980, 970}},
      {"the step is truncated toward zero", 100, 1999, {1999, 1980, 1961}},
      {"an initial cost below 100 keeps the level in place", 100, 99, {99, 99, 99}},
      {"another divisor gives another step", 4, 1000, {1000, 750, 500, 250, 0, -250}},
      {"from a negative initial cost the level rises", 100, -250, {-250, -248, -246}},
      {"stops at the lowest int instead of wrapping round",
       1,
       kLargest,
       {kLargest, 0, -kLargest, kLowest, kLowest}},
      {"rises up to the largest int and stays there", 1, kLowest, {kLowest, 0, kLargest, kLargest}},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    WaterLevel level(c.levelDivisor);
    level.start(c.initialCost);
    std::vector<int> seen{level.level()};
    // The first entry is the level straight after start, so n entries need n - 1 calls of
    // endIteration.
    for (size_t n = 1; n < c.levels.size(); ++n) {
      level.endIteration();
      seen.push_back(level.level());
    }
    EXPECT_EQ(seen, c.levels);
  }
}

TEST(WaterLevel, AcceptsACostUpToTheLevelAndNothingAbove) {
  WaterLevel level(100);
  level.start(1000);
  const ReplicationState state;
  EXPECT_TRUE(level.accepts(1000, state));
  EXPECT_TRUE(level.accepts(-5, state));
  EXPECT_FALSE(level.accepts(1001, state));
  level.endIteration();
  // The level is now 990, so the cost accepted a moment ago is refused.
  EXPECT_FALSE(level.accepts(1000, state));
  EXPECT_TRUE(level.accepts(990, state));
}

TEST(WaterLevel, StartsAfreshWithEveryReplication) {
  WaterLevel level(100);
  level.start(1000);
  level.endIteration();
  // A second start must replace both values: the level drops the old 990, and the step becomes 500
  // / 100 = 5 instead of 10.
  level.start(500);
  EXPECT_EQ(level.level(), 500);
  EXPECT_EQ(level.step(), 5);
}

// A rule that gives a set answer and counts how often it was asked.
class FixedRule : public AcceptanceRule {
 public:
  explicit FixedRule(bool answer) : answer_(answer) {}
  void start(int) override {}
  bool accepts(int, const ReplicationState&) override {
    ++asked;
    return answer_;
  }
  void endIteration() override {}
  int level() const override { return 0; }
  int asked = 0;

 private:
  bool answer_;
};

// The first entry serves as a marker that makes plans unequal; plans are only compared here, so 7,
// 8 or 9 need not fit a row of three.
LayoutPlan planOf(int machine) { return LayoutPlan{{machine, 1, 2}, {0, 1, 2}}; }

struct JudgeCase {
  const char* name;
  int cost;
  bool ruleAccepts;
  bool accepted;
  bool newBest;
  int ruleAsked;
};

TEST(JudgeNeighbour, KeepsANewBestWhateverTheRuleAndAsksTheRuleOtherwise) {
  // The search stands on a plan of 1000; the replication's best costs 900; three rejections in
  // a row so far.
  const JudgeCase cases[] = {
      {"a new best is taken though the rule would refuse it; the rule is not asked", 899, false,
       true, true, 0},
      {"a new best is taken when the rule would take it too", 899, true, true, true, 0},
      {"a cost equal to the best is no new best: the rule decides, here to take it", 900, true,
       true, false, 1},
      {"a cost equal to the best that the rule refuses is rejected", 900, false, false, false, 1},
      {"a cost above the current one that the rule takes is accepted", 1200, true, true, false, 1},
      {"a cost the rule refuses is rejected", 1200, false, false, false, 1},
  };
  for (const JudgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // judgeNeighbour changes the state in place, so each case needs a fresh one, as it needs a
    // fresh rule whose count starts at 0.
    ReplicationState state;
    state.currentPlan = planOf(7);
    state.currentCost = 1000;
    state.bestPlan = planOf(8);
    state.bestCost = 900;
    state.iteration = 5;
    state.stagnationCount = 3;
    FixedRule rule(c.ruleAccepts);
    const LayoutPlan neighbour = planOf(9);

    EXPECT_EQ(judgeNeighbour(rule, state, neighbour, c.cost), c.accepted);
    EXPECT_EQ(rule.asked, c.ruleAsked);
    EXPECT_EQ(state.currentPlan, c.accepted ? neighbour : planOf(7));
    EXPECT_EQ(state.currentCost, c.accepted ? c.cost : 1000);
    EXPECT_EQ(state.bestPlan, c.newBest ? neighbour : planOf(8));
    EXPECT_EQ(state.bestCost, c.newBest ? c.cost : 900);
    // Acceptance clears the count of 3; a rejection makes it 4.
    EXPECT_EQ(state.stagnationCount, c.accepted ? 0 : 4);
    // Judging leaves the iteration number alone.
    EXPECT_EQ(state.iteration, 5);
  }
}

TEST(JudgeNeighbour, WithTheWaterLevelACostEqualToTheLevelIsAccepted) {
  WaterLevel level(100);
  level.start(1000);
  level.endIteration();  // level 990
  ReplicationState state;
  state.currentCost = 1000;
  // With the best at 950, neither 990 nor 991 is a new best, so the level decides both.
  state.bestCost = 950;
  EXPECT_TRUE(judgeNeighbour(level, state, planOf(1), 990));
  EXPECT_EQ(state.currentCost, 990);
  EXPECT_EQ(state.bestCost, 950);
  EXPECT_FALSE(judgeNeighbour(level, state, planOf(2), 991));
  EXPECT_EQ(state.stagnationCount, 1);
}

}  // namespace
