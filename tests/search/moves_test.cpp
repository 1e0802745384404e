// What the three moves have in common, one table over the moves: each is called on seeded
// draws and hashed costs, announces what it is about to cost, and prints its count of periods
// at its own moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/constants.h"
#include "random/random.h"
#include "search/move_test_support.h"
#include "search/moves.h"
#include "support/captured_output.h"

namespace {

using Move = int (*)(SearchContext&, LayoutPlan&);

// One call of a move as the table's checks see it.
struct MoveCall {
  LayoutPlan entry;                    // the plan the move received
  LayoutPlan left;                     // the plan it left
  int cost;                            // what it returned
  std::vector<LayoutPlan> plans;       // the plans it evaluated, in order
  std::vector<int> costs;              // and their costs
  std::vector<AnnouncedGroup> groups;  // the groups it announced, evaluations counted from 0
};

// Every evaluation is of a plan of the last group announced before it, and every plan announced
// is evaluated afterwards: a group is what the move is about to cost.
void announceChecks(const MoveCall& call) {
  ASSERT_FALSE(call.groups.empty());
  EXPECT_EQ(call.groups[0].evaluationsBefore, 0u);
  size_t group = 0;
  for (size_t n = 0; n < call.plans.size(); ++n) {
    while (group + 1 < call.groups.size() && call.groups[group + 1].evaluationsBefore <= n) ++group;
    const std::vector<LayoutPlan>& announced = call.groups[group].plans;
    EXPECT_NE(std::find(announced.begin(), announced.end(), call.plans[n]), announced.end())
        << "evaluation " << n << " was not announced";
  }
  for (const AnnouncedGroup& announced : call.groups) {
    for (const LayoutPlan& plan : announced.plans) {
      EXPECT_NE(std::find(call.plans.begin() + announced.evaluationsBefore, call.plans.end(), plan),
                call.plans.end())
          << "a plan announced after evaluation " << announced.evaluationsBefore
          << " is never evaluated";
    }
  }
}

void randomInsertionChecks(const MoveCall& call) {
  EXPECT_LE(call.cost, hashedCost(call.entry));
  // The plan received, then five candidates per trial, at least six trials.
  const int evaluations = static_cast<int>(call.plans.size());
  EXPECT_EQ((evaluations - 1) % 5, 0);
  EXPECT_GE(evaluations, 31);
}

void sweepInsertionChecks(const MoveCall& call) {
  EXPECT_LE(call.cost, hashedCost(call.entry));
  // The same rows change in every trial; the others keep their entry rows.
  const std::vector<TrialSeen> trials = trialsSeen(call.plans, call.costs);
  ASSERT_GE(trials.size(), 6u);
  for (const TrialSeen& trial : trials) {
    EXPECT_EQ(trial.periods, trials[0].periods);
    EXPECT_GE(trial.from, 0);
  }
  for (int s = 0; s < kDesignPeriods; ++s) {
    if (trials[0].periods.count(s) == 0) {
      EXPECT_EQ(call.left[s], call.entry[s]);
    }
  }
}

void resequenceChecks(const MoveCall& call) {
  EXPECT_EQ(call.plans.size(), 16u);
  // Stages 1 and 2 together, stages 2 to 5 each, the plan left; as spare work, the trials of
  // the stage after for every trial that may win.
  ASSERT_EQ(call.groups.size(), 6u);
  const size_t sizes[] = {3, 2, 3, 4, 5, 1};
  const size_t spareSizes[] = {6, 6, 12, 20, 0, 0};
  for (size_t n = 0; n < call.groups.size(); ++n) {
    EXPECT_EQ(call.groups[n].plans.size(), sizes[n]);
    EXPECT_EQ(call.groups[n].spare.size(), spareSizes[n]);
  }
  // Whichever trial wins, the next stage's trials were spare work of the stage before.
  for (size_t n = 2; n <= 4; ++n) {
    const std::vector<LayoutPlan>& spare = call.groups[n - 1].spare;
    for (const LayoutPlan& trial : call.groups[n].plans)
      EXPECT_NE(std::find(spare.begin(), spare.end(), trial), spare.end()) << "stage " << n + 1;
  }
  int changedRows = 0;
  for (int s = 0; s < kDesignPeriods; ++s) {
    if (call.left[s] == call.entry[s]) continue;
    ++changedRows;
    // A rebuilt row never keeps its first machine first or its last machine last.
    EXPECT_NE(call.left[s][0], call.entry[s][0]);
    EXPECT_NE(call.left[s][5], call.entry[s][5]);
  }
  EXPECT_GE(changedRows, 1);
}

TEST_F(MoveTest, EveryMoveLeavesPermutationRowsAndReturnsTheirCost) {
  struct Case {
    const char* name;
    Move move;
    void (*checks)(const MoveCall& call);  // what only this move promises
    bool changeRowBetweenCalls;            // a row is replaced before the next call
    PlanRow replacement;
  };
  const Case cases[] = {
      {"random insertion", randomInsertionMove, randomInsertionChecks, true, {5, 3, 1, 0, 2, 4}},
      {"sweep insertion", sweepInsertionMove, sweepInsertionChecks, true, {4, 0, 3, 5, 1, 2}},
      {"resequencing", resequenceRows, resequenceChecks, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed);
      random_.seed(seed);
      evaluation_.reset(hashedCost);
      LayoutPlan plan = mixedPlan();
      for (int call = 0; call < 5; ++call) {
        MoveCall seen{plan, plan, 0, {}, {}, {}};
        const size_t first = evaluation_.evaluatedPlans().size();
        const size_t firstGroup = evaluation_.announcedGroups().size();
        const int countBefore = evaluation_.state.evaluationCount;
        seen.cost = c.move(context_, plan);
        seen.left = plan;
        seen.plans.assign(evaluation_.evaluatedPlans().begin() + first,
                          evaluation_.evaluatedPlans().end());
        seen.costs.assign(evaluation_.evaluatedCosts().begin() + first,
                          evaluation_.evaluatedCosts().end());
        for (size_t g = firstGroup; g < evaluation_.announcedGroups().size(); ++g) {
          seen.groups.push_back(evaluation_.announcedGroups()[g]);
          seen.groups.back().evaluationsBefore -= first;
        }
        announceChecks(seen);
        ASSERT_TRUE(isPermutationPlan(plan));
        EXPECT_EQ(seen.cost, hashedCost(plan));
        EXPECT_EQ(evaluation_.state.evaluationCount - countBefore,
                  static_cast<int>(seen.plans.size()));
        c.checks(seen);
        if (c.changeRowBetweenCalls) plan[call % kDesignPeriods] = c.replacement;
      }
    }
  }
}

// While no trial improves, each trial's spare plans are the candidates of the trials after it:
// every trial after the first was solved ahead, and looking ahead takes no draw.
TEST_F(MoveTest, InsertionMovesSolveTheTrialsAfterTheirTrialAheadAsSpareWork) {
  const struct {
    const char* name;
    Move move;
    bool looksAtDraws;  // its later trials depend on draws not taken yet
  } cases[] = {{"random insertion", randomInsertionMove, true},
               {"sweep insertion", sweepInsertionMove, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed);
      random_.seed(seed);
      evaluation_.reset([](const LayoutPlan&) { return 100; });
      const long long drawsBefore = random_.drawCount();
      LayoutPlan plan = mixedPlan();
      c.move(context_, plan);
      const long long draws = random_.drawCount() - drawsBefore;
      const std::vector<AnnouncedGroup>& groups = evaluation_.announcedGroups();
      // The plan received, then six failed trials.
      ASSERT_EQ(groups.size(), 7u);
      EXPECT_TRUE(groups[0].spare.empty());
      for (size_t n = 1; n < groups.size(); ++n) {
        EXPECT_EQ(groups[n].spare.size(), 5 * (groups.size() - 1 - n)) << "trial " << n;
        if (n + 1 < groups.size()) {
          EXPECT_TRUE(std::equal(groups[n + 1].plans.begin(), groups[n + 1].plans.end(),
                                 groups[n].spare.begin()))
              << "trial " << n + 1 << " is not the first spare work of trial " << n;
        }
      }
      // The same draws and evaluations as a call on a generator that cannot be looked at
      // ahead (the same sequence, through the test source), where the random move announces
      // no spare work.
      const std::vector<LayoutPlan> evaluated = evaluation_.evaluatedPlans();
      uint32_t replayState = seed;
      random_.setSource([&replayState] { return nextRandomFrom(replayState); });
      evaluation_.reset([](const LayoutPlan&) { return 100; });
      const long long replayBefore = random_.drawCount();
      LayoutPlan replayed = mixedPlan();
      c.move(context_, replayed);
      random_.setSource(nullptr);
      EXPECT_EQ(random_.drawCount() - replayBefore, draws);
      EXPECT_EQ(evaluation_.evaluatedPlans(), evaluated);
      if (c.looksAtDraws) {
        for (const AnnouncedGroup& group : evaluation_.announcedGroups())
          EXPECT_TRUE(group.spare.empty());
      }
    }
  }
}

// Each move with draws that make one whole call, where every evaluation prints "E".
struct CountLineCase {
  const char* name;
  Move move;
  std::vector<int> draws;
  const char* countLine;
  int evaluationsBefore;  // evaluations printed before the count line
  int evaluationsAfter;
};

std::vector<CountLineCase> countLineCases() {
  std::vector<int> randomDraws = {5};  // three periods, then six trials of three draws and one
  for (int trial = 0; trial < 6; ++trial) {
    for (int period = 0; period < kDesignPeriods; ++period) randomDraws.push_back(period);
    randomDraws.push_back(trial);
  }
  return {
      {"random insertion, after the first evaluation", randomInsertionMove, randomDraws,
       "num_of_sel_period= 3\n", 1, 30},
      // Two periods, reference period 1.
      {"sweep insertion, after the first evaluation",
       sweepInsertionMove,
       {4, 0, 1, 1},
       "num_sel_period= 2\n",
       1,
       30},
      {"resequencing, before any evaluation",
       resequenceRows,
       {4, 0, 1},
       "nbr_sel_period= 2\n",
       0,
       16},
  };
}

// The console of a call whose first `printed` evaluations print "E" and whose next one, if
// any, ends the call.
std::string consoleUpTo(const CountLineCase& c, int printed) {
  std::string expected;
  for (int i = 0; i < std::min(printed, c.evaluationsBefore); ++i) expected += "E\n";
  if (c.evaluationsBefore <= printed) expected += c.countLine;
  for (int i = c.evaluationsBefore; i < printed; ++i) expected += "E\n";
  return expected;
}

TEST_F(MoveTest, EveryMovePrintsItsCountOfPeriods) {
  for (const CountLineCase& c : countLineCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(consoleOfCall(c.move, c.draws),
              consoleUpTo(c, c.evaluationsBefore + c.evaluationsAfter));
    EXPECT_EQ(draws_.left(), 0);
  }
}

// The evaluation that finds no model file ends every move there: it returns kMaxCost, evaluates
// nothing more and prints nothing more.
TEST_F(MoveTest, EveryMoveStopsAtTheEvaluationThatCannotWriteItsModel) {
  for (const CountLineCase& c : countLineCases()) {
    const int last = c.evaluationsBefore + c.evaluationsAfter;
    for (int failing : {1, 2, 9, last}) {
      SCOPED_TRACE(std::string(c.name) + ", evaluation " + std::to_string(failing));
      evaluation_.reset([this](const LayoutPlan&) {
        console_.write("E\n");
        return 10;
      });
      evaluation_.failModelFileAt(failing);
      draws_.install(random_, c.draws);
      console_.clear();
      LayoutPlan plan = mixedPlan();
      const int cost = c.move(context_, plan);
      const std::string console = console_.take();
      EXPECT_EQ(cost, kMaxCost);
      EXPECT_EQ(static_cast<int>(evaluation_.evaluatedPlans().size()), failing);
      EXPECT_EQ(evaluation_.callsAfterModelFileFailed(), 0);
      EXPECT_EQ(console, consoleUpTo(c, failing - 1));
      random_.setSource(nullptr);
    }
  }
}

}  // namespace
