/*
 * Checks which periods milpNoSolutionInDoubt reports for an instance with large numbers. Each case
 * alters a fresh copy of the small shared instance, then asks about period 0 and period 1
 * separately. Capacities carry no period, so a large one puts both in doubt, while demands and
 * transfers count only in their own.
 */
#include "eval/milp_doubt.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/instance.h"
#include "support/two_by_two.h"

namespace {

TEST(MilpNoSolutionInDoubt, LargeCapacitiesDemandsTransfersOrSumsOfThePeriod) {
  struct Case {
    const char* name;
    std::function<void(Instance&)> change;
    bool period0;
    bool period1;
  };
  // Sums count as well as single numbers: 600000 + 600000 = 1200000 passes 1e6 though neither term
  // does, while a capacityMax of exactly 1000000 raises no doubt.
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
    Instance data = twoByTwoByTwo();
    c.change(data);
    EXPECT_EQ(milpNoSolutionInDoubt(data, 0), c.period0);
    EXPECT_EQ(milpNoSolutionInDoubt(data, 1), c.period1);
  }
}

}  // namespace
