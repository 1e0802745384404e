#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "optimum/optimum.h"

namespace {

const PlanRow kRowA = {1, 2, 0, 3, 4, 5};
const PlanRow kRowB = {2, 1, 0, 3, 4, 5};  // differs from A on locations 0 and 1
const PlanRow kRowC = {1, 2, 0, 3, 5, 4};  // differs from A on locations 4 and 5

PeriodCostTable tableOf(const std::vector<PlanRow>& rows,
                        const std::array<std::vector<int32_t>, kPeriods>& cost) {
  PeriodCostTable table;
  table.rows = rows;
  table.cost = cost;
  return table;
}

TEST(BestPlanFromTable, ChangesRowsWhereThePeriodGainBeatsTheRearrangement) {
  // One bit per location, so the locations charged can be read off the rearrangement cost.
  const int32_t rearrangement[kMachines] = {1, 2, 4, 8, 16, 32};
  // Rows A, B, C. Best: A, B, B = 10 + 20 + 50 + (1 + 2) = 83. A, B, C pays 51 to reach C;
  // A, B, A pays 3 twice for a period-2 cost of 50 as well.
  const PeriodCostTable table =
      tableOf({kRowA, kRowB, kRowC}, {{{10, 40, 40}, {60, 20, 45}, {50, 50, 10}}});
  OptimumPlan best;
  ASSERT_TRUE(bestPlanFromTable(table, rearrangement, best));
  EXPECT_EQ(best.plan, (LayoutPlan{kRowA, kRowB, kRowB}));
  EXPECT_EQ(best.total, 83);
  EXPECT_EQ(best.rearrangement, 3);
  EXPECT_EQ(best.period, (std::array<int32_t, kPeriods>{10, 20, 50}));
}

TEST(BestPlanFromTable, RearrangementCountsOnlyNeighbouringPeriodsByLocation) {
  const int32_t rearrangement[kMachines] = {1, 2, 4, 8, 16, 32};
  // Period costs force A, B, C: A to B changes locations 0 and 1 (3), B to C locations 0, 1,
  // 4 and 5 (51). Charging period 2 against period 0 as well would add 48; charging by the
  // machines that move (1, 2, then 2, 1, 4, 5) would give 6 + 54.
  const PeriodCostTable table =
      tableOf({kRowA, kRowB, kRowC}, {{{0, 1000, 1000}, {1000, 0, 1000}, {1000, 1000, 0}}});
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
  const int32_t rearrangement[kMachines] = {0, 0, 0, 0, 0, 0};
  // Period 0: A or B; period 1: any row; period 2: B or C. Lexicographic order is A < C < B,
  // so the first cheapest plan is A, A, C. The table lists the rows as B, C, A.
  const PeriodCostTable table = tableOf({kRowB, kRowC, kRowA}, {{{5, 9, 5}, {1, 1, 1}, {3, 3, 7}}});
  OptimumPlan best;
  ASSERT_TRUE(bestPlanFromTable(table, rearrangement, best));
  EXPECT_EQ(best.plan, (LayoutPlan{kRowA, kRowA, kRowC}));
  EXPECT_EQ(best.total, 9);
}

TEST(BestPlanFromTable, FullTableOfEqualCostsGivesTheIdentityPlan) {
  const int32_t rearrangement[kMachines] = {3, 3, 3, 3, 3, 3};
  PeriodCostTable table;
  table.rows = permutationRows();
  for (auto& costs : table.cost) costs.assign(kPermutationRows, 7);
  OptimumPlan best;
  ASSERT_TRUE(bestPlanFromTable(table, rearrangement, best));
  const PlanRow identity = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(best.plan, (LayoutPlan{identity, identity, identity}));
  EXPECT_EQ(best.total, 21);
  EXPECT_EQ(best.rearrangement, 0);
}

TEST(BestPlanFromTable, MatchesExhaustiveSearchOnSmallTablesWithManyTies) {
  std::mt19937 random(12345);
  const std::vector<PlanRow>& all = permutationRows();
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int rowCount = 1 + static_cast<int>(random() % 5);
    PeriodCostTable table;
    while (static_cast<int>(table.rows.size()) < rowCount) {
      // Rows close to each other in lexicographic order share long prefixes.
      const PlanRow& row = all[random() % 24];
      if (std::find(table.rows.begin(), table.rows.end(), row) == table.rows.end())
        table.rows.push_back(row);
    }
    for (auto& costs : table.cost) {
      for (int n = 0; n < rowCount; ++n) costs.push_back(static_cast<int32_t>(random() % 4));
    }
    int32_t rearrangement[kMachines];
    for (int32_t& cost : rearrangement) cost = static_cast<int32_t>(random() % 3);

    long long bestTotal = 0;
    LayoutPlan bestPlan{};
    bool found = false;
    for (int a = 0; a < rowCount; ++a) {
      for (int b = 0; b < rowCount; ++b) {
        for (int c = 0; c < rowCount; ++c) {
          const LayoutPlan plan = {table.rows[a], table.rows[b], table.rows[c]};
          long long total = table.cost[0][a] + table.cost[1][b] + table.cost[2][c];
          for (int u = 0; u < kMachines; ++u) {
            if (plan[0][u] != plan[1][u]) total += rearrangement[u];
            if (plan[1][u] != plan[2][u]) total += rearrangement[u];
          }
          if (!found || total < bestTotal || (total == bestTotal && plan < bestPlan)) {
            bestTotal = total;
            bestPlan = plan;
            found = true;
          }
        }
      }
    }
    OptimumPlan best;
    ASSERT_TRUE(bestPlanFromTable(table, rearrangement, best));
    EXPECT_EQ(best.plan, bestPlan);
    EXPECT_EQ(best.total, bestTotal);
    EXPECT_EQ(best.total, best.rearrangement + best.period[0] + best.period[1] + best.period[2]);
  }
}

TEST(BestPlanFromTable, RejectsAnEmptyOrInconsistentTable) {
  const int32_t rearrangement[kMachines] = {1, 1, 1, 1, 1, 1};
  OptimumPlan best;
  best.total = -5;
  EXPECT_FALSE(bestPlanFromTable(PeriodCostTable{}, rearrangement, best));
  EXPECT_FALSE(
      bestPlanFromTable(tableOf({kRowA, kRowB}, {{{1, 2}, {1}, {1, 2}}}), rearrangement, best));
  EXPECT_EQ(best.total, -5);
}

TEST(PermutationRows, AreAllPermutationsInLexicographicOrder) {
  const std::vector<PlanRow>& rows = permutationRows();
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
