#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "optimum/optimum.h"

namespace {

const PlanRow kRowA = {1, 2, 0, 3, 4, 5};
const PlanRow kRowB = {2, 1, 0, 3, 4, 5};  // differs from A on locations 0 and 1
const PlanRow kRowC = {1, 2, 0, 3, 5, 4};  // differs from A on locations 4 and 5

// The classic size: six machines, three periods, 6! permutation rows.
constexpr int kPermutationRows = 720;

PeriodCostTable tableOf(const std::vector<PlanRow>& rows,
                        const std::vector<std::vector<int32_t>>& cost) {
  PeriodCostTable table;
  table.rows = rows;
  table.cost = cost;
  return table;
}

TEST(BestPlanFromTable, ChangesRowsWhereThePeriodGainBeatsTheRearrangement) {
  // One bit per location, so the locations charged can be read off the rearrangement cost.
  const std::vector<int32_t> rearrangement = {1, 2, 4, 8, 16, 32};
  // Rows A, B, C. Best: A, B, B = 10 + 20 + 50 + (1 + 2) = 83. A, B, C pays 51 to reach C;
  // A, B, A pays 3 twice for a period-2 cost of 50 as well.
  const PeriodCostTable table =
      tableOf({kRowA, kRowB, kRowC}, {{10, 40, 40}, {60, 20, 45}, {50, 50, 10}});
  OptimumPlan best;
  ASSERT_TRUE(bestPlanFromTable(table, rearrangement, best));
  EXPECT_EQ(best.plan, (LayoutPlan{kRowA, kRowB, kRowB}));
  EXPECT_EQ(best.total, 83);
  EXPECT_EQ(best.rearrangement, 3);
  EXPECT_EQ(best.period, (std::vector<int32_t>{10, 20, 50}));
}

TEST(BestPlanFromTable, RearrangementCountsOnlyNeighbouringPeriodsByLocation) {
  const std::vector<int32_t> rearrangement = {1, 2, 4, 8, 16, 32};
  // Period costs force A, B, C: A to B changes locations 0 and 1 (3), B to C locations 0, 1,
  // 4 and 5 (51). Charging period 2 against period 0 as well would add 48; charging by the
  // machines that move (1, 2, then 2, 1, 4, 5) would give 6 + 54.
  const PeriodCostTable table =
      tableOf({kRowA, kRowB, kRowC}, {{0, 1000, 1000}, {1000, 0, 1000}, {1000, 1000, 0}});
  OptimumPlan best;
  ASSERT_TRUE(bestPlanFromTable(table, rearrangement, best));
  EXPECT_EQ(best.plan, (LayoutPlan{kRowA, kRowB, kRowC}));
  EXPECT_EQ(best.rearrangement, 54);
  EXPECT_EQ(best.total, 54);
  EXPECT_EQ(transitionCost(kRowA, kRowB, rearrangement), 3);
  EXPECT_EQ(transitionCost(kRowB, kRowC, rearrangement), 51);
  EXPECT_EQ(transitionCost(kRowC, kRowC, rearrangement), 0);
}

TEST(BestPlanFromTable, TiesGoToTheLexicographicallyFirstPlanWhateverTheTableOrder) {
  const std::vector<int32_t> rearrangement = {0, 0, 0, 0, 0, 0};
  // Period 0: A or B; period 1: any row; period 2: B or C. Lexicographic order is A < C < B,
  // so the first cheapest plan is A, A, C. The table lists the rows as B, C, A.
  const PeriodCostTable table = tableOf({kRowB, kRowC, kRowA}, {{5, 9, 5}, {1, 1, 1}, {3, 3, 7}});
  OptimumPlan best;
  ASSERT_TRUE(bestPlanFromTable(table, rearrangement, best));
  EXPECT_EQ(best.plan, (LayoutPlan{kRowA, kRowA, kRowC}));
  EXPECT_EQ(best.total, 9);
}

TEST(BestPlanFromTable, FullTableOfEqualCostsGivesTheIdentityPlan) {
  const std::vector<int32_t> rearrangement = {3, 3, 3, 3, 3, 3};
  PeriodCostTable table;
  table.rows = permutationRows(kDesignMachines);
  table.cost.assign(kDesignPeriods, std::vector<int32_t>(kPermutationRows, 7));
  OptimumPlan best;
  ASSERT_TRUE(bestPlanFromTable(table, rearrangement, best));
  const PlanRow identity = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(best.plan, (LayoutPlan{identity, identity, identity}));
  EXPECT_EQ(best.total, 21);
  EXPECT_EQ(best.rearrangement, 0);
}

TEST(BestPlanFromTable, MatchesExhaustiveSearchOnSmallTablesWithManyTies) {
  const struct {
    int machines;
    int periods;
  } sizes[] = {{kDesignMachines, kDesignPeriods}, {3, 1}, {2, 2}, {4, 5}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.machines) + " machines, " + std::to_string(size.periods) +
                 " periods");
    std::mt19937 random(12345);
    const std::vector<PlanRow> all = permutationRows(size.machines);
    const size_t mostRows = std::min<size_t>(5, all.size());
    // Rows close to each other in lexicographic order share long prefixes.
    const size_t nearRows = std::min<size_t>(24, all.size());
    for (int round = 0; round < 300; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const int rowCount = 1 + static_cast<int>(random() % mostRows);
      PeriodCostTable table;
      table.cost.resize(static_cast<size_t>(size.periods));
      while (static_cast<int>(table.rows.size()) < rowCount) {
        const PlanRow& row = all[random() % nearRows];
        if (std::find(table.rows.begin(), table.rows.end(), row) == table.rows.end())
          table.rows.push_back(row);
      }
      for (auto& costs : table.cost) {
        for (int n = 0; n < rowCount; ++n) costs.push_back(static_cast<int32_t>(random() % 4));
      }
      std::vector<int32_t> rearrangement(static_cast<size_t>(size.machines));
      for (int32_t& cost : rearrangement) cost = static_cast<int32_t>(random() % 3);

      // Every plan of table rows: pick[s] is the row of period s, counted up like an odometer.
      long long bestTotal = 0;
      LayoutPlan bestPlan;
      bool found = false;
      std::vector<int> pick(static_cast<size_t>(size.periods), 0);
      for (bool more = true; more;) {
        LayoutPlan plan;
        long long total = 0;
        for (int s = 0; s < size.periods; ++s) {
          plan.push_back(table.rows[pick[s]]);
          total += table.cost[s][pick[s]];
        }
        for (int s = 1; s < size.periods; ++s) {
          for (int u = 0; u < size.machines; ++u) {
            if (plan[s - 1][u] != plan[s][u]) total += rearrangement[u];
          }
        }
        if (!found || total < bestTotal || (total == bestTotal && plan < bestPlan)) {
          bestTotal = total;
          bestPlan = plan;
          found = true;
        }
        more = false;
        for (int s = size.periods - 1; s >= 0 && !more; --s) {
          more = ++pick[s] < rowCount;
          if (!more) pick[s] = 0;
        }
      }
      OptimumPlan best;
      ASSERT_TRUE(bestPlanFromTable(table, rearrangement, best));
      EXPECT_EQ(best.plan, bestPlan);
      EXPECT_EQ(best.total, bestTotal);
      ASSERT_EQ(best.period.size(), static_cast<size_t>(size.periods));
      long long parts = best.rearrangement;
      for (int32_t period : best.period) parts += period;
      EXPECT_EQ(best.total, parts);
    }
  }
}

TEST(BestPlanFromTable, ReportsEachRowComparedWithTheNextPeriodAndGivesTheSamePlan) {
  const std::vector<int32_t> rearrangement = {1, 2, 4, 8, 16, 32};
  const struct {
    std::vector<std::vector<int32_t>> cost;
    long long total;  // rows x (periods - 1)
  } cases[] = {
      {{{10, 40, 40}, {60, 20, 45}, {50, 50, 10}}, 6},
      {{{10, 40, 40}, {60, 20, 45}}, 3},
      {{{10, 40, 40}}, 0},  // one period: nothing to compare
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    const PeriodCostTable table = tableOf({kRowA, kRowB, kRowC}, c.cost);
    std::vector<long long> done;
    OptimumPlan reported;
    ASSERT_TRUE(bestPlanFromTable(table, rearrangement, reported,
                                  [&done, &c](long long rows, long long total) {
                                    EXPECT_EQ(total, c.total);
                                    done.push_back(rows);
                                  }));
    std::vector<long long> expected;
    for (long long n = 1; n <= c.total; ++n) expected.push_back(n);
    EXPECT_EQ(done, expected);
    OptimumPlan silent;
    ASSERT_TRUE(bestPlanFromTable(table, rearrangement, silent));
    EXPECT_EQ(reported.plan, silent.plan);
    EXPECT_EQ(reported.total, silent.total);
  }
}

TEST(BestPlanFromTable, RejectsAnEmptyOrInconsistentTable) {
  const std::vector<int32_t> rearrangement = {1, 1, 1, 1, 1, 1};
  OptimumPlan best;
  best.total = -5;
  EXPECT_FALSE(bestPlanFromTable(PeriodCostTable{}, rearrangement, best));
  EXPECT_FALSE(
      bestPlanFromTable(tableOf({kRowA, kRowB}, {{1, 2}, {1}, {1, 2}}), rearrangement, best));
  EXPECT_FALSE(bestPlanFromTable(tableOf({kRowA, kRowB}, {}), rearrangement, best));
  EXPECT_EQ(best.total, -5);
}

TEST(OptimumWork, CountsRowsModelsAndStepsAndRefusesWhatTakesMoreThanMinutes) {
  const struct {
    int machines;
    int periods;
    long double rows;
    long double periodModels;
    long double transitionSteps;
    const char* refusal;  // nullptr: within reach
  } cases[] = {
      {kDesignMachines, kDesignPeriods, 720, 2160, 1036800.0L, nullptr},
      {2, 1, 2, 2, 0.0L, nullptr},
      {7, 24, 5040, 120960, 584236800.0L, nullptr},
      {8, 3, 40320, 120960, 3251404800.0L, nullptr},
      // Too many steps from a row to the next, with period models to spare.
      {9, 3, 362880, 1088640, 263363788800.0L,
       "362880 rows per period make 1088640 period models (at most 2000000) and 2.63e+11 steps "
       "from a row to the next (at most 2e+10): more than a few minutes"},
      // Too many period models even for a single period.
      {10, 1, 3628800, 3628800, 0.0L,
       "3628800 rows per period make 3628800 period models (at most 2000000) and 0 steps from a "
       "row to the next (at most 2e+10): more than a few minutes"},
      // 20! is the last count of rows below 2^63, written out in full.
      {20, 1, 2432902008176640000.0L, 2432902008176640000.0L, 0.0L,
       "2432902008176640000 rows per period make 2432902008176640000 period models (at most "
       "2000000) and 0 steps from a row to the next (at most 2e+10): more than a few minutes"},
      // From 21 machines on N! is past the range of a 64-bit count; still refused, never wrapped
      // round to a small or negative count.
      {21, 1, 51090942171709440000.0L, 51090942171709440000.0L, 0.0L,
       "5.11e+19 rows per period make 5.11e+19 period models (at most 2000000) and 0 steps from "
       "a row to the next (at most 2e+10): more than a few minutes"},
      {22, 3, 1124000727777607680000.0L, 3372002183332823040000.0L, 2.5267552720e42L,
       "1.12e+21 rows per period make 3.37e+21 period models (at most 2000000) and 2.53e+42 "
       "steps from a row to the next (at most 2e+10): more than a few minutes"},
      {40, 1, 8.15915283247897734e47L, 8.15915283247897734e47L, 0.0L,
       "8.16e+47 rows per period make 8.16e+47 period models (at most 2000000) and 0 steps from "
       "a row to the next (at most 2e+10): more than a few minutes"},
      {40, 24, 8.15915283247897734e47L, 1.95819667979495456e49L, 1.5311e97L,
       "8.16e+47 rows per period make 1.96e+49 period models (at most 2000000) and 1.53e+97 "
       "steps from a row to the next (at most 2e+10): more than a few minutes"},
  };
  // Exact below 2^64; beyond, within the rounding of the products (and of the figures above).
  const auto expectCount = [](long double count, long double expected) {
    if (expected < 0x1p64L)
      EXPECT_EQ(count, expected);
    else
      EXPECT_LE(std::fabs(count - expected), expected * 1e-4L) << static_cast<double>(count);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.machines) + " machines, " + std::to_string(c.periods) +
                 " periods");
    const OptimumWork work = optimumWork(makeInstance(c.machines, 1, c.periods));
    expectCount(work.rows, c.rows);
    expectCount(work.periodModels, c.periodModels);
    expectCount(work.transitionSteps, c.transitionSteps);
    std::string why;
    EXPECT_EQ(optimumWithinReach(work, why), c.refusal == nullptr);
    EXPECT_EQ(why, c.refusal == nullptr ? "" : c.refusal);
  }
}

TEST(PermutationRows, AreAllPermutationsInLexicographicOrder) {
  const std::vector<PlanRow> rows = permutationRows(kDesignMachines);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kPermutationRows));
  EXPECT_EQ(rows.front(), (PlanRow{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(rows.back(), (PlanRow{5, 4, 3, 2, 1, 0}));
  for (size_t n = 0; n < rows.size(); ++n) {
    EXPECT_TRUE(isPermutationPlan(LayoutPlan{rows[n], rows[n], rows[n]})) << n;
    if (n > 0) {
      EXPECT_LT(rows[n - 1], rows[n]) << n;
    }
  }
}

}  // namespace
