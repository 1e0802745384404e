#include "eval/milp_doubt.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/instance.h"

namespace {

// Two machines, two products, two periods, every number small.
Instance smallNumbers() {
  Instance data = makeInstance(2, 2, 2);
  data.distance = {{0, 3}, {4, 0}};
  data.capable = {{1, 0}, {0, 1}};
  data.transfer = {{{0, 5}, {2, 0}}, {{0, 1}, {7, 0}}};
  data.demand = {{1, 1}, {1, 1}};
  data.rearrangementCost = {10, 20};
  data.capacityMax = {100, 100};
  data.capacityMin = {0, 0};
  return data;
}

TEST(MilpNoSolutionInDoubt, LargeCapacitiesDemandsTransfersOrSumsOfThePeriod) {
  struct Case {
    const char* name;
    std::function<void(Instance&)> change;
    bool period0;
    bool period1;
  };
  const Case cases[] = {
      {"small numbers", [](Instance&) {}, false, false},
      {"a capacityMax above 1e6", [](Instance& d) { d.capacityMax[1] = 1000001; }, true, true},
      {"a capacityMin of 2128595605", [](Instance& d) { d.capacityMin[0] = 2128595605; }, true,
       true},
      {"a capacityMax of 1e6 itself", [](Instance& d) { d.capacityMax[0] = 1000000; }, false,
       false},
      {"a demand of period 1", [](Instance& d) { d.demand[1][1] = 20000000; }, false, true},
      {"demands adding up past 1e6 in period 0",
       [](Instance& d) { d.demand[0][0] = d.demand[1][0] = 600000; }, true, false},
      {"a transfer of period 0", [](Instance& d) { d.transfer[0][0][1] = 5000000; }, true, false},
      {"transfers adding up past 1e6 in period 1",
       [](Instance& d) { d.transfer[1][0][1] = d.transfer[1][1][0] = 600000; }, false, true},
      // Distances price the flows only; they decide nothing about a solution.
      {"a large distance", [](Instance& d) { d.distance[0][1] = 2000000000; }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance data = smallNumbers();
    c.change(data);
    EXPECT_EQ(milpNoSolutionInDoubt(data, 0), c.period0);
    EXPECT_EQ(milpNoSolutionInDoubt(data, 1), c.period1);
  }
}

}  // namespace
