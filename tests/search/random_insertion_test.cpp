#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/constants.h"
#include "random/random.h"
#include "search/move_test_support.h"
#include "search/moves.h"

namespace {

class RandomInsertionTest : public MoveTest {};

TEST_F(RandomInsertionTest, EndsAtTheSixthFailedTrial) {
  struct Case {
    const char* outcomes;        // F: the trial fails (its best only equals the plan), I: improves
    std::map<int, int> winners;  // improving trial -> candidate number (0..4)
  };
  const Case cases[] = {
      {"FFFFFF", {}},
      {"FFIFFFF", {{2, 3}}},
      {"IIFFFFFF", {{0, 0}, {1, 4}}},
      {"FIFIFIFFF", {{1, 2}, {3, 1}, {5, 4}}},
      {"IFFFFIFF", {{0, 1}, {5, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcomes);
    for (uint32_t seed : {3u, 11u, 2024u}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed);
      random_.seed(seed);
      evaluation_.reset(trialScript(c.winners));
      LayoutPlan plan = mixedPlan();
      const int cost = randomInsertionMove(context_, plan);

      const std::string outcomes = c.outcomes;
      const int trials = static_cast<int>(outcomes.size());
      ASSERT_EQ(std::count(outcomes.begin(), outcomes.end(), 'F'), 6) << "case written wrong";
      ASSERT_EQ(evaluation_.state.evaluationCount, 1 + 5 * trials);
      EXPECT_EQ(cost, 1000 - static_cast<int>(c.winners.size()));
      // The plan left is the candidate accepted last, or the plan received.
      LayoutPlan expected = mixedPlan();
      if (!c.winners.empty()) {
        const auto& [trial, candidate] = *c.winners.rbegin();
        expected = evaluation_.evaluatedPlans()[1 + 5 * trial + candidate];
      }
      EXPECT_EQ(plan, expected);
      EXPECT_TRUE(isPermutationPlan(plan));
    }
  }
}

TEST_F(RandomInsertionTest, TakesItsDrawsInTheStatedOrder) {
  struct Case {
    const char* name;
    std::vector<int> draws;  // every draw of a call in which no trial improves
    std::vector<TrialSeen> trials;
  };
  const Case cases[] = {
      {"one period",
       // count 1; then per trial the period and `from`.
       {3, 4, 0, 2, 5, 0, 1, 6, 2, 9, 3, 7, 11},
       {{{1}, 0}, {{2}, 5}, {{0}, 1}, {{0}, 2}, {{0}, 3}, {{1}, 5}}},
      {"two periods, first pair drawn equal",
       // count 2; trial 1 draws the pair 0 0, then 1 2, then `from` 4.
       {1, 3, 6, 1, 2, 4, 0, 1, 0, 2, 0, 5, 2, 1, 3, 0, 2, 1, 1, 0, 2},
       {{{1, 2}, 4}, {{0, 1}, 0}, {{2, 0}, 5}, {{2, 1}, 3}, {{0, 2}, 1}, {{1, 0}, 2}}},
      {"three periods with redraws",
       // count 3; trial 1: 1, then 1 1 0, then 1 0 2, then `from` 5.
       {2, 1, 4, 7, 0, 4, 3, 2, 5, 0, 1, 2, 0, 2, 0, 1,
        1, 1, 2, 0, 2, 1, 0, 2, 3, 1, 0, 3, 1, 2, 4},
       {{{0, 1, 2}, 5},
        {{0, 1, 2}, 0},
        {{0, 1, 2}, 1},
        {{0, 1, 2}, 2},
        {{0, 1, 2}, 3},
        {{0, 1, 2}, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    evaluation_.reset([](const LayoutPlan&) { return 50; });
    draws_.install(random_, c.draws);
    const long long before = random_.drawCount();
    LayoutPlan plan = mixedPlan();
    EXPECT_EQ(randomInsertionMove(context_, plan), 50);
    EXPECT_EQ(random_.drawCount() - before, static_cast<long long>(c.draws.size()));
    EXPECT_EQ(draws_.left(), 0);
    EXPECT_EQ(evaluation_.state.evaluationCount, 31);
    EXPECT_EQ(plan, mixedPlan());
    EXPECT_EQ(trialsSeen(evaluation_.evaluatedPlans(), evaluation_.evaluatedCosts()), c.trials);
  }
}

TEST_F(RandomInsertionTest, DrawsPeriodsAndPositionAnewInEveryTrial) {
  // count 1; trial 1 (period 2, from 0) improves with its to-3 candidate, then six trials
  // fail, each on a period and a position of its own.
  draws_.install(random_, {0, 2, 0, 1, 1, 0, 4, 1, 5, 2, 3, 0, 0, 1, 2});
  evaluation_.reset(trialScript({{0, 2}}));
  LayoutPlan plan = mixedPlan();
  EXPECT_EQ(randomInsertionMove(context_, plan), 999);
  const std::vector<TrialSeen> expected = {{{2}, 0}, {{1}, 1}, {{0}, 4}, {{1}, 5},
                                           {{2}, 3}, {{0}, 0}, {{1}, 2}};
  EXPECT_EQ(trialsSeen(evaluation_.evaluatedPlans(), evaluation_.evaluatedCosts()), expected);
  LayoutPlan moved = mixedPlan();
  moved[2] = {0, 5, 1, 2, 3, 4};
  EXPECT_EQ(plan, moved);
  EXPECT_EQ(draws_.left(), 0);
}

}  // namespace
