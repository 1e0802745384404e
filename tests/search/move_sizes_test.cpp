// The three moves at other sizes than the classic one, from the smallest the limits allow to the
// largest: the plans they hand back, the number of evaluations they make, the periods they
// draw and the trials they announce ahead. The evaluation is scripted, so the largest size
// costs no solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "data/instance.h"
#include "plan/plan.h"
#include "random/random.h"
#include "search/move_test_support.h"
#include "search/moves.h"
#include "search/scripted_evaluation.h"
#include "search/search_context.h"
#include "support/collected_console.h"

namespace {

struct Sizes {
  int machines, products, periods;
};

const Sizes kSizes[] = {{2, 1, 1}, {4, 5, 2}, {7, 6, 3}, {10, 12, 5}, {40, 40, 24}};

std::string sizesName(const Sizes& sizes) {
  return std::to_string(sizes.machines) + " x " + std::to_string(sizes.products) + " x " +
         std::to_string(sizes.periods);
}

using Move = int (*)(SearchContext&, LayoutPlan&);

struct NamedMove {
  const char* name;
  Move move;
  bool insertion;  // a random or sweep insertion move, whose candidates are all permutations
};

const NamedMove kMoves[] = {{"random insertion", randomInsertionMove, true},
                            {"sweep insertion", sweepInsertionMove, true},
                            {"resequencing", resequenceRows, false}};

// A search context of the sizes: an instance with every value 0 (the moves read only its
// sizes), a scripted evaluation and the generator seeded 1.
struct SizedSearch {
  explicit SizedSearch(const Sizes& sizes)
      : instance(makeInstance(sizes.machines, sizes.products, sizes.periods)),
        evaluation(instance) {}
  Instance instance;
  ScriptedEvaluation evaluation;
  RandomGenerator random;
  CollectedConsole console;
  SearchContext context{instance, evaluation, random, console};
};

// T rows, each the machines 0..N-1 in some order.
bool isPermutationOfTheSizes(const LayoutPlan& plan, const Sizes& sizes) {
  if (static_cast<int>(plan.size()) != sizes.periods) return false;
  for (PlanRow row : plan) {
    std::sort(row.begin(), row.end());
    PlanRow machines(static_cast<size_t>(sizes.machines));
    std::iota(machines.begin(), machines.end(), 0);
    if (row != machines) return false;
  }
  return true;
}

// T rows of N machine numbers, repeats allowed.
bool hasTheSizes(const LayoutPlan& plan, const Sizes& sizes) {
  if (static_cast<int>(plan.size()) != sizes.periods) return false;
  for (const PlanRow& row : plan) {
    if (static_cast<int>(row.size()) != sizes.machines) return false;
    for (int machine : row)
      if (machine < 0 || machine >= sizes.machines) return false;
  }
  return true;
}

// Permutation rows that differ from period to period.
LayoutPlan entryPlan(const Sizes& sizes) {
  LayoutPlan plan;
  for (int s = 0; s < sizes.periods; ++s) {
    PlanRow row(static_cast<size_t>(sizes.machines));
    std::iota(row.begin(), row.end(), 0);
    std::rotate(row.begin(), row.begin() + (3 * s) % sizes.machines, row.end());
    if (s % 2 == 1) std::reverse(row.begin(), row.end());
    plan.push_back(row);
  }
  return plan;
}

// The rows in which `candidate` differs from `plan`.
std::set<int> rowsChanged(const LayoutPlan& plan, const LayoutPlan& candidate) {
  std::set<int> rows;
  for (size_t s = 0; s < plan.size(); ++s)
    if (candidate[s] != plan[s]) rows.insert(static_cast<int>(s));
  return rows;
}

// The position whose N - 1 reinsertions in `rows` of `plan` are `candidates`, by ascending
// target; -1 when they are not the reinsertions of one position.
int reinsertedPosition(const LayoutPlan& plan, const std::set<int>& rows,
                       const std::vector<LayoutPlan>& candidates) {
  const int machines = planMachines(plan);
  if (static_cast<int>(candidates.size()) != machines - 1) return -1;
  for (int from = 0; from < machines; ++from) {
    bool matches = true;
    size_t n = 0;
    for (int to = 0; to < machines && matches; ++to) {
      if (to == from) continue;
      LayoutPlan expected = plan;
      for (int s : rows)
        expected[static_cast<size_t>(s)] = movedTo(plan[static_cast<size_t>(s)], from, to);
      matches = candidates[n++] == expected;
    }
    if (matches) return from;
  }
  return -1;
}

// Every plan a move hands back is one of permutation rows of the sizes, and costs what the move
// returns; a call starts from the plan the one before left. The insertion moves cost
// permutation plans only; the re-sequencing's unfinished trials hold machine numbers only.
TEST(MovesAtOtherSizes, HandBackPermutationPlansOfTheSizes) {
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(sizesName(sizes));
    SizedSearch search(sizes);
    for (const NamedMove& m : kMoves) {
      SCOPED_TRACE(m.name);
      const int seeds = sizes.machines > 10 ? 1 : 10;
      for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        search.random.seed(static_cast<uint32_t>(seed));
        LayoutPlan plan = entryPlan(sizes);
        for (int call = 0; call < 3; ++call) {
          search.evaluation.reset(hashedCost);
          const int cost = m.move(search.context, plan);
          ASSERT_TRUE(isPermutationOfTheSizes(plan, sizes)) << "call " << call;
          EXPECT_EQ(cost, hashedCost(plan));
          for (const LayoutPlan& evaluated : search.evaluation.evaluatedPlans()) {
            ASSERT_TRUE(m.insertion ? isPermutationOfTheSizes(evaluated, sizes)
                                    : hasTheSizes(evaluated, sizes));
          }
        }
      }
    }
  }
}

// Costs for an insertion move of N - 1 candidates a trial: the plan received costs 1000; in the
// first `improving` trials the first candidate costs one less than the current plan, every other
// candidate as much as the current plan.
CostFunction firstTrialsImprove(int machines, int improving) {
  auto calls = std::make_shared<int>(0);
  return [machines, improving, calls](const LayoutPlan&) {
    const int call = (*calls)++;
    if (call == 0) return 1000;
    const int trial = (call - 1) / (machines - 1);
    const int candidate = (call - 1) % (machines - 1);
    const int current = 1000 - std::min(trial, improving);
    return trial < improving && candidate == 0 ? current - 1 : current;
  };
}

// An insertion call makes 1 + (N - 1) x (failures + improving trials) evaluations; while none
// improves, each trial announces its N - 1 candidates with those of the trials after it as
// spare work, of at most kMostSpareTrials trials, so that a call's work grows linearly with
// the failures it takes. The re-sequencing makes N(N - 1)/2 + 1, whatever the costs.
TEST(MovesAtOtherSizes, EvaluationCountsFollowTheSizes) {
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(sizesName(sizes));
    SizedSearch search(sizes);
    const int n = sizes.machines;
    for (const NamedMove& m : kMoves) {
      if (!m.insertion) continue;
      SCOPED_TRACE(m.name);
      for (int failures : {1, 2, 6, kMostSpareTrials + 1, kMostSpareTrials + 9}) {
        for (int improving : {0, 2}) {
          SCOPED_TRACE(std::to_string(failures) + " failures, " + std::to_string(improving) +
                       " improving trials");
          search.context.settings.moveFailures = failures;
          search.random.seed(static_cast<uint32_t>(failures + 10 * improving));
          search.evaluation.reset(firstTrialsImprove(n, improving));
          LayoutPlan plan = entryPlan(sizes);
          const int cost = m.move(search.context, plan);
          EXPECT_EQ(search.evaluation.state.evaluationCount, 1 + (n - 1) * (failures + improving));
          EXPECT_EQ(static_cast<int>(search.evaluation.evaluatedPlans().size()),
                    search.evaluation.state.evaluationCount);
          EXPECT_EQ(cost, 1000 - improving);
          if (improving > 0) continue;
          EXPECT_EQ(plan, entryPlan(sizes));
          const std::vector<AnnouncedGroup>& groups = search.evaluation.announcedGroups();
          ASSERT_EQ(static_cast<int>(groups.size()), 1 + failures);
          for (int trial = 1; trial <= failures; ++trial) {
            SCOPED_TRACE("trial " + std::to_string(trial));
            const AnnouncedGroup& group = groups[static_cast<size_t>(trial)];
            EXPECT_EQ(static_cast<int>(group.plans.size()), n - 1);
            EXPECT_EQ(static_cast<int>(group.spare.size()),
                      (n - 1) * std::min(failures - trial, kMostSpareTrials));
            EXPECT_LE(static_cast<int>(group.plans.size() + group.spare.size()),
                      largestPlanGroup(search.context));
            if (trial < failures) {
              const std::vector<LayoutPlan>& next = groups[static_cast<size_t>(trial) + 1].plans;
              EXPECT_TRUE(std::equal(next.begin(), next.end(), group.spare.begin()))
                  << "the next trial is not the first spare work";
            }
          }
        }
      }
    }
    search.context.settings.moveFailures = kFailuresPerCall;
    for (const CostFunction& cost : {CostFunction(hashedCost), costSequence({}, 100)}) {
      search.random.seed(3);
      search.evaluation.reset(cost);
      LayoutPlan plan = entryPlan(sizes);
      resequenceRows(search.context, plan);
      EXPECT_EQ(search.evaluation.state.evaluationCount, n * (n - 1) / 2 + 1);
    }
  }
}

// Every move works on 1 to T distinct periods of 0..T-1, and over many calls every count and
// every period occurs. An insertion call's trials change the rows of its periods, the same
// number in each trial (the same rows in the sweep), each trial the N - 1 reinsertions of one
// position; the re-sequencing's first trial changes the rows it rebuilds.
TEST(MovesAtOtherSizes, PeriodsAreDrawnFromThoseOfTheSizes) {
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(sizesName(sizes));
    SizedSearch search(sizes);
    const int n = sizes.machines;
    search.context.settings.moveFailures = 2;
    for (const NamedMove& m : kMoves) {
      SCOPED_TRACE(m.name);
      // The re-sequencing of 40 machines costs 781 plans a call and announces some 20,000:
      // a few calls of it, too few to see every count.
      const bool few = !m.insertion && n > 10;
      const int calls = few ? 3 : n > 10 ? 100 : 300;
      std::set<int> countsSeen;
      std::set<int> periodsSeen;
      for (int call = 1; call <= calls; ++call) {
        SCOPED_TRACE("seed " + std::to_string(call));
        search.random.seed(static_cast<uint32_t>(call));
        search.evaluation.reset(costSequence({}, 100));
        const LayoutPlan entry = entryPlan(sizes);
        LayoutPlan plan = entry;
        m.move(search.context, plan);
        const std::vector<LayoutPlan>& plans = search.evaluation.evaluatedPlans();
        ASSERT_GE(plans.size(), 2u);
        // An insertion move costs the plan it received first.
        const std::set<int> periods = rowsChanged(entry, plans[m.insertion ? 1 : 0]);
        ASSERT_GE(periods.size(), 1u);
        ASSERT_LE(static_cast<int>(periods.size()), sizes.periods);
        ASSERT_GE(*periods.begin(), 0);
        ASSERT_LT(*periods.rbegin(), sizes.periods);
        countsSeen.insert(static_cast<int>(periods.size()));
        periodsSeen.insert(periods.begin(), periods.end());
        if (!m.insertion) continue;
        ASSERT_EQ(static_cast<int>(plans.size()), 1 + 2 * (n - 1));
        for (int trial = 0; trial < 2; ++trial) {
          const std::vector<LayoutPlan> candidates(plans.begin() + 1 + trial * (n - 1),
                                                   plans.begin() + 1 + (trial + 1) * (n - 1));
          const std::set<int> trialPeriods = rowsChanged(entry, candidates.front());
          EXPECT_EQ(trialPeriods.size(), periods.size());
          if (m.move == sweepInsertionMove) {
            EXPECT_EQ(trialPeriods, periods);
          }
          EXPECT_GE(reinsertedPosition(entry, trialPeriods, candidates), 0) << "trial " << trial;
        }
      }
      std::set<int> allCounts;
      std::set<int> allPeriods;
      for (int s = 0; s < sizes.periods; ++s) {
        allCounts.insert(s + 1);
        allPeriods.insert(s);
      }
      if (few) continue;
      EXPECT_EQ(countsSeen, allCounts);
      EXPECT_EQ(periodsSeen, allPeriods);
    }
  }
}

// drawPeriods gives `count` distinct periods of 0..T-1 for every count 1..T.
TEST(MovesAtOtherSizes, DrawPeriodsGivesDistinctPeriodsOfTheSizes) {
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(sizesName(sizes));
    SizedSearch search(sizes);
    search.random.seed(5);
    for (int count = 1; count <= sizes.periods; ++count) {
      SCOPED_TRACE("count " + std::to_string(count));
      const std::vector<int> periods = drawPeriods(search.context, count);
      ASSERT_EQ(static_cast<int>(periods.size()), count);
      EXPECT_EQ(static_cast<int>(std::set<int>(periods.begin(), periods.end()).size()), count);
      for (int s : periods) {
        EXPECT_GE(s, 0);
        EXPECT_LT(s, sizes.periods);
      }
    }
  }
}

}  // namespace
