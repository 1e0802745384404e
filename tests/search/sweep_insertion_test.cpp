#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/constants.h"
#include "random/random.h"
#include "search/move_test_support.h"
#include "search/moves.h"

namespace {

class SweepInsertionTest : public MoveTest {};

TEST_F(SweepInsertionTest, FollowsTheMachinesOfTheReferenceRow) {
  struct Case {
    const char* name;
    std::vector<int> draws;      // all draws of the call: count, periods, reference period
    std::map<int, int> winners;  // improving trial -> candidate number (0..4)
    std::set<int> periods;
    std::vector<int> froms;
    LayoutPlan left;
  };
  const LayoutPlan entry = mixedPlan();  // rows 012345, 543210, 205134
  LayoutPlan worked = entry;
  worked[2] = {0, 5, 1, 2, 3, 4};
  LayoutPlan bothRows = entry;
  // From 0 to 5 in the first trial, then from 2 to 0 in the third.
  for (int s : {0, 1}) bothRows[s] = movedTo(movedTo(entry[s], 0, 5), 2, 0);
  LayoutPlan allRows = entry;
  for (PlanRow& row : allRows) row = movedTo(row, 1, 4);

  const Case cases[] = {
      {"nothing improves", {0, 4}, {}, {1}, {0, 1, 2, 3, 4, 5}, entry},
      // Row 2 0 5 1 3 4: machine 2 goes to 3, then machines 0, 5, 1, 3, 4 are found at
      // 0, 1, 2, 4, 5, and the seventh trial takes machine 2 again, now at 3.
      {"sweep follows machines", {0, 2}, {{0, 2}}, {2}, {0, 0, 1, 2, 4, 5, 3}, worked},
      // Periods 0 and 1 with reference period 2, whose row never changes.
      {"reference row not selected",
       {1, 0, 1, 2},
       {{0, 4}, {2, 0}},
       {0, 1},
       {0, 1, 2, 3, 4, 5, 0, 1},
       bothRows},
      // All three rows; reference 5 4 3 2 1 0 becomes 5 3 2 1 4 0 in the second trial.
      {"three periods", {2, 0, 1, 2, 4}, {{1, 3}}, {0, 1, 2}, {0, 1, 1, 2, 3, 5, 0}, allRows},
      // A pair drawn equal is redrawn; the reference period is drawn after the pair.
      {"two periods after a redraw", {1, 2, 5, 2, 0, 3}, {}, {0, 2}, {0, 1, 2, 3, 4, 5}, entry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    evaluation_.reset(trialScript(c.winners));
    draws_.install(random_, c.draws);
    const long long before = random_.drawCount();
    LayoutPlan plan = entry;
    const int cost = sweepInsertionMove(context_, plan);

    // Every draw comes before the first trial: none is left and none is taken later.
    EXPECT_EQ(random_.drawCount() - before, static_cast<long long>(c.draws.size()));
    EXPECT_EQ(draws_.left(), 0);
    const std::vector<TrialSeen> trials =
        trialsSeen(evaluation_.evaluatedPlans(), evaluation_.evaluatedCosts());
    EXPECT_EQ(fromsOf(trials), c.froms);
    for (const TrialSeen& trial : trials) EXPECT_EQ(trial.periods, c.periods);
    EXPECT_EQ(evaluation_.state.evaluationCount, 1 + 5 * static_cast<int>(c.froms.size()));
    EXPECT_EQ(cost, 1000 - static_cast<int>(c.winners.size()));
    EXPECT_EQ(plan, c.left);
  }
}

}  // namespace
