/*
 * Compares ForcedAssignment with the direct evaluator and checks when of() yields a value at all.
 * The first test walks one plan through a chain of random swaps, comparing the full cost and the
 * predicted change at each step, on an instance read from a file and on a generated one. The
 * second spoils the generated instance in one way at a time and expects no value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/instance.h"
#include "eval/evaluation.h"
#include "plan/plan.h"
#include "random/random.h"
#include "search/anneal.h"
#include "search/forced_assignment.h"

// The cost of a plan of a forced assignment and the change of a swap, against the direct
// evaluator's cost of the same plans.

namespace {

namespace fs = std::filesystem;

// Seven machines, six products (machine 6 makes none, machine i makes product (i + 2) mod 6),
// three periods; asymmetric distances and transfers, rearrangement costs, demands within the
// capacities.
Instance forcedInstance() {
  const int machines = 7, products = 6, periods = 3;
  Instance instance = makeInstance(machines, products, periods);
  // The fixed seed makes every call return the same instance. Values depend on the order of the
  // draws, and the diagonals draw nothing, so reordering the loops below changes the instance.
  RandomGenerator random(11);
  for (int u = 0; u < machines; ++u)
    for (int v = 0; v < machines; ++v)
      instance.distance[u][v] = u == v ? 0 : 1 + random.next() % 20;
  for (int i = 0; i < products; ++i) instance.capable[i][(i + 2) % products] = 1;
  for (int s = 0; s < periods; ++s)
    for (int q = 0; q < products; ++q)
      for (int r = 0; r < products; ++r)
        instance.transfer[s][q][r] = q == r ? 0 : random.next() % 30;
  for (int q = 0; q < products; ++q)
    for (int s = 0; s < periods; ++s) instance.demand[q][s] = 1 + random.next() % 3;
  for (int u = 0; u < machines; ++u) instance.rearrangementCost[u] = random.next() % 50;
  for (int i = 0; i < machines; ++i) {
    instance.capacityMax[i] = 4;
    instance.capacityMin[i] = 1;
  }
  return instance;
}

Instance had12() {
  Instance instance;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; a failed
  // read is reported and the test goes on.
  EXPECT_EQ(readInstanceFile((fs::path(MLAYOUT_FIXTURES) / "qap" / "had12.txt").string(), instance),
            ReadStatus::ok);
  return instance;
}

int evaluatorCost(Evaluation& evaluation, const LayoutPlan& plan) {
  return evaluation.costPlan(plan).total;
}

TEST(ForcedAssignment, SwapChangesAreTheEvaluatorsCostChanges) {
  struct Case {
    const char* name;
    Instance instance;
  } const cases[] = {{"had12, one period", had12()}, {"7 x 6 x 3", forcedInstance()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ForcedAssignment> forced = ForcedAssignment::of(c.instance);
    ASSERT_TRUE(forced);
    EvaluationSettings settings;
    ASSERT_TRUE(Evaluator::parse("direct", settings.evaluator));
    settings.scratchModels = true;
    Evaluation evaluation(c.instance, settings);
    RandomGenerator random(5);
    LayoutPlan plan = makeInitialPlan(random, c.instance.machines, c.instance.periods);
    // Each period's row is shuffled on its own, so that machines change places between periods.
    for (int s = 0; s < c.instance.periods; ++s) shuffleRow(random, plan[static_cast<size_t>(s)]);
    for (int n = 0; n < 60; ++n) {
      const int cost = evaluatorCost(evaluation, plan);
      // Checking the full cost first means that a mismatch after the move points to swapChange.
      ASSERT_EQ(forced->planCost(plan), cost);
      AnnealMove move = drawAnnealMove(random, c.instance.machines, c.instance.periods);
      // swapChange describes an exchange of locations a and b over a range of periods, so an
      // insertion is turned into a swap with the same draws.
      if (move.kind == AnnealMove::Kind::insertion) move.kind = AnnealMove::Kind::blockSwap;
      // The change is taken from the plan before the move, so this has to precede applyAnnealMove.
      const long long change = forced->swapChange(plan, move.first, move.last, move.a, move.b);
      applyAnnealMove(move, plan);
      ASSERT_EQ(cost + change, evaluatorCost(evaluation, plan))
          << "periods " << move.first << " to " << move.last << ", locations " << move.a << " and "
          << move.b;
    }
  }
}

TEST(ForcedAssignment, OnlyInstancesWithOneSolutionPerRowHaveOne) {
  // Product 0 belongs to machine 4, so adding machine 6 gives it two makers and clearing machine 4
  // gives it none. Machine 0 makes product 2, whose demand of 5 exceeds the upper capacity of 4.
  struct Case {
    const char* name;
    void (*change)(Instance&);
  } const cases[] = {
      {"a product with two machines", [](Instance& i) { i.capable[6][0] = 1; }},
      {"a product with none", [](Instance& i) { i.capable[4][0] = 0; }},
      {"a machine with two products", [](Instance& i) { i.capable[0][3] = 1; }},
      {"a demand above the capacity", [](Instance& i) { i.demand[2][1] = 5; }},
      {"a lower capacity above the upper", [](Instance& i) { i.capacityMin[3] = 5; }},
  };
  // The unchanged instance has to qualify, or the failures expected below would prove nothing
  // about the changes.
  ASSERT_TRUE(ForcedAssignment::of(forcedInstance()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance instance = forcedInstance();
    c.change(instance);
    EXPECT_FALSE(ForcedAssignment::of(instance));
  }
}

}  // namespace
