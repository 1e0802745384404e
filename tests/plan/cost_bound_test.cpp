#include <gtest/gtest.h>

#include <string>

#include "data/instance.h"
#include "plan/cost_bound.h"
#include "plan/plan.h"

// A plan's own cost bound, worked by hand on four locations: the price of a unit of flow in a
// row, the smaller of the two products, and the rearrangement in absolute value.

namespace {

// Four locations on a line, 1 apart, so that u and v are |u - v| apart; machine i alone makes
// product i; period 0 sends 1 from every product to every other, period 1 sends 3 from product
// 1 to product 0. Rearrangement costs -4, 1, 1, 1.
Instance lineData() {
  Instance data = makeInstance(4, 4, 2);
  for (int u = 0; u < 4; ++u)
    for (int v = 0; v < 4; ++v) data.distance[u][v] = u > v ? u - v : v - u;
  for (int i = 0; i < 4; ++i) {
    data.capable[i][i] = 1;
    data.demand[i][0] = data.demand[i][1] = 1;
    data.capacityMax[i] = 1;
  }
  for (int q = 0; q < 4; ++q)
    for (int r = 0; r < 4; ++r) data.transfer[0][q][r] = q == r ? 0 : 1;
  data.transfer[1][1][0] = 3;
  data.rearrangementCost = {-4, 1, 1, 1};
  return data;
}

TEST(OwnCostBound, IsWorkedFromTheRowsTheFlowsAndTheRearrangement) {
  struct Case {
    const char* name;
    LayoutPlan plan;
    long long unitFlowCost;
    long long rearrangement;
    const char* text;
  };
  // Total transfer 12 + 3 = 15; the largest flow between two machines is 1 in period 0 and 3
  // in period 1, 4 in all; the distances sum to 2 x (1 + 2 + 3 + 1 + 2 + 1) = 20, so that the
  // flows bound every period at 4 x 20 = 80 whatever the rows.
  const Case cases[] = {
      {"permutations: one distance a unit, 3 at most",
       {{0, 1, 2, 3}, {0, 1, 2, 3}},
       3,
       0,
       "its bound is 45 = 15 (total transfer) x 3 (largest cost per unit of flow of its rows) + 0 "
       "(its rearrangement cost)"},
      {"machine 0 on three locations: 3 + 2 + 1 to machine 1 on the last",
       {{0, 0, 0, 1}, {0, 1, 2, 3}},
       6,
       3,
       "its bound is 83 = 4 (largest flow between two machines, summed over the periods) x 20 "
       "(sum of the distances) + 3 (its rearrangement cost)"},
      {"two machines on two locations each: 2 + 3 + 1 + 2 to the other; every location changes",
       {{0, 0, 1, 1}, {1, 1, 0, 0}},
       8,
       1,
       "its bound is 81 = 4 (largest flow between two machines, summed over the periods) x 20 "
       "(sum of the distances) + 1 (its rearrangement cost)"},
  };
  const Instance data = lineData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlanCostBound bound = planCostBound(data, c.plan);
    EXPECT_EQ(bound.totalTransfer, 15);
    EXPECT_EQ(bound.pairFlow, 4);
    EXPECT_EQ(bound.distances, 20);
    EXPECT_EQ(bound.unitFlowCost, c.unitFlowCost);
    EXPECT_EQ(bound.rearrangement, c.rearrangement);
    EXPECT_EQ(bound.text(), c.text);
    EXPECT_TRUE(bound.fits());
  }
}

}  // namespace
