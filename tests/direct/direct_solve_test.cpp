#include "direct/direct_solve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "data/instance_generator.h"
#include "direct/period_problem.h"

namespace {

using Matrix = std::vector<std::vector<int64_t>>;

// A problem from its matrices: prices[i][k], capable[i][q], transfer[q][r].
PeriodProblem problemOf(const Matrix& prices, const Matrix& capable, const Matrix& transfer,
                        const std::vector<int32_t>& demand, const std::vector<int32_t>& capacityMax,
                        const std::vector<int32_t>& capacityMin) {
  PeriodProblem problem;
  problem.machines = static_cast<int>(prices.size());
  problem.products = static_cast<int>(transfer.size());
  for (const auto& row : prices)
    problem.pairPrice.insert(problem.pairPrice.end(), row.begin(), row.end());
  for (const auto& row : capable)
    for (int64_t c : row) problem.capable.push_back(static_cast<int32_t>(c));
  for (const auto& row : transfer)
    for (int64_t t : row) problem.transfer.push_back(static_cast<int32_t>(t));
  problem.demand = demand;
  problem.capacityMax = capacityMax;
  problem.capacityMin = capacityMin;
  return problem;
}

// Two machines, two products: 3 units from product 0 to 1, 2 back; F(0,1) costs 5, F(1,0) 7.
PeriodProblem twoMachines(const Matrix& capable, int32_t capacityOfMachine0) {
  return problemOf({{0, 5}, {7, 0}}, capable, {{0, 3}, {2, 0}}, {10, 10}, {capacityOfMachine0, 20},
                   {0, 0});
}

// Three products of demand 10. Machine 0 takes any two, machine 1 only product 2, machine 2
// only product 0. Transfers 0->1: 10, 1->2: 1, 0->2: 1. Symmetric prices 1 (machines 0, 1),
// 5 (0, 2) and 9 (1, 2). Machine 0 on {0,1} routes 0->1 inside itself and the rest to machine 1
// for 2; on {1,2} product 0 must come from machine 2 (50 + 5); on {0,2} nobody serves 1.
PeriodProblem threeMachines() {
  return problemOf({{0, 1, 5}, {1, 0, 9}, {5, 9, 0}}, {{1, 1, 1}, {0, 0, 1}, {1, 0, 0}},
                   {{0, 10, 1}, {0, 0, 1}, {0, 0, 0}}, {10, 10, 10}, {20, 10, 10}, {0, 0, 0});
}

// Products 0 to 4 with demands 10, 10, -10, 10, 10 (total 30). Machine 0 serves 0, 1, 2 and
// machine 1 serves 2, 3, 4 (workloads of 10 each cover their products); capacityMax 12 each,
// so block 12 needs a third machine, which serves nothing: capacityMax 10, capacityMin 3.
PeriodProblem totalDemandNeedsAnIdleMachine(bool withIdleMachine) {
  Matrix capable = {{1, 1, 1, 0, 0}, {0, 0, 1, 1, 1}};
  Matrix prices = {{0, 4}, {6, 0}};
  std::vector<int32_t> capacityMax = {12, 12}, capacityMin = {0, 0};
  if (withIdleMachine) {
    capable.push_back({0, 0, 0, 0, 0});
    prices = {{0, 4, 1}, {6, 0, 1}, {1, 1, 0}};
    capacityMax.push_back(10);
    capacityMin.push_back(3);
  }
  Matrix transfer(5, std::vector<int64_t>(5, 0));
  transfer[0][3] = 2;  // machine 0 to machine 1: 8
  transfer[4][1] = 1;  // machine 1 to machine 0: 6
  return problemOf(prices, capable, transfer, {10, 10, -10, 10, 10}, capacityMax, capacityMin);
}

struct HandCase {
  const char* name;
  PeriodProblem problem;
  int64_t objective;  // for the optimal cases
};

TEST(DirectSolve, HandComputedOptima) {
  const HandCase cases[] = {
      {"one product per machine: 3 x 5 + 2 x 7", twoMachines({{1, 0}, {0, 1}}, 20), 29},
      {"machine 0 takes both products", twoMachines({{1, 1}, {0, 1}}, 20), 0},
      {"machine 0 can take one of them only", twoMachines({{1, 1}, {0, 1}}, 15), 29},
      {"capability values above 1 act as 1", twoMachines({{2, 7}, {0, 2147483647}}, 20), 0},
      {"a negative price is worth a flow between machines",
       problemOf({{0, -4}, {7, 0}}, {{1, 1}, {0, 1}}, {{0, 3}, {2, 0}}, {10, 10}, {20, 20}, {0, 0}),
       -12},
      {"a zero price costs nothing",
       problemOf({{0, 0}, {7, 0}}, {{1, 0}, {0, 1}}, {{0, 3}, {2, 0}}, {10, 10}, {20, 20}, {0, 0}),
       14},
      {"no transfer costs nothing",
       problemOf({{0, 5}, {7, 0}}, {{1, 0}, {0, 1}}, {{0, 0}, {0, 0}}, {10, 10}, {20, 20}, {0, 0}),
       0},
      {"machine 0 on products 0 and 1", threeMachines(), 2},
      {"block 12 takes an idle machine into use", totalDemandNeedsAnIdleMachine(true), 14},
      {"demand 0 fits a machine of capacity 0, demand 10 does not",
       problemOf({{0, 5}, {7, 0}}, {{1, 1}, {0, 1}}, {{0, 3}, {2, 0}}, {0, 10}, {0, 20}, {0, 0}),
       29},
      {"a negative capacityMin is no bound",
       problemOf({{0, 5}, {7, 0}}, {{1, 1}, {0, 1}}, {{0, 3}, {2, 0}}, {10, 10}, {20, 20},
                 {-5, -5}),
       0},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DirectResult result = solvePeriodDirect(c.problem);
    EXPECT_EQ(result.status, DirectStatus::optimal) << result.reason;
    EXPECT_EQ(result.objective, c.objective);
  }
}

// A model the evaluator gives no optimum for, and why.
struct Unanswered {
  const char* name;
  PeriodProblem problem;
};

TEST(DirectSolve, ModelsWithoutSolution) {
  const Unanswered cases[] = {
      {"product 1 has no capable machine", twoMachines({{1, 0}, {0, 0}}, 20)},
      {"capability -1: Y <= -1", twoMachines({{1, -1}, {0, 1}}, 20)},
      {"a negative transfer", problemOf({{0, 5}, {7, 0}}, {{1, 0}, {0, 1}}, {{0, -1}, {2, 0}},
                                        {10, 10}, {20, 20}, {0, 0})},
      {"a demand above every capacity",
       problemOf({{0, 5}, {7, 0}}, {{1, 1}, {1, 1}}, {{0, 3}, {2, 0}}, {10, 30}, {20, 20}, {0, 0})},
      {"the only capable machine has capacityMin above capacityMax",
       problemOf({{0, 5}, {7, 0}}, {{1, 0}, {0, 1}}, {{0, 3}, {2, 0}}, {10, 10}, {20, 20},
                 {21, 0})},
      {"the only capable machine has a negative capacityMax",
       problemOf({{0, 5}, {7, 0}}, {{1, 0}, {0, 1}}, {{0, 3}, {2, 0}}, {0, 10}, {-1, 20}, {-5, 0})},
      {"machine 0 alone must serve both, with room for one (a transfer between them)",
       twoMachines({{1, 1}, {0, 0}}, 15)},
      {"machine 0 alone must serve both, with room for one (no transfer)",
       problemOf({{0, 5}, {7, 0}}, {{1, 1}, {0, 0}}, {{0, 0}, {0, 0}}, {10, 10}, {15, 20}, {0, 0})},
      {"block 12: the capacities fall short of the total demand",
       totalDemandNeedsAnIdleMachine(false)},
      {"block 20: a negative demand fits the workload, not the product's own demand",
       problemOf({{0, 5}, {7, 0}}, {{1, 1}, {0, 1}}, {{0, 3}, {0, 0}}, {10, -5}, {8, 20}, {0, 0})},
  };
  for (const Unanswered& c : cases) {
    SCOPED_TRACE(c.name);
    const DirectResult result = solvePeriodDirect(c.problem);
    EXPECT_EQ(result.status, DirectStatus::infeasible) << result.reason;
    EXPECT_NE(result.reason, "");
  }
}

TEST(DirectSolve, DataItDoesNotDecide) {
  PeriodProblem wrongSize = twoMachines({{1, 0}, {0, 1}}, 20);
  wrongSize.demand.pop_back();
  PeriodProblem noMachines = wrongSize;
  noMachines.machines = 0;
  const Unanswered cases[] = {
      {"sizes that do not match the data", wrongSize},
      {"no machines", noMachines},
      {"a total transfer past 32 bits",
       problemOf({{0, 5}, {7, 0}}, {{1, 0}, {0, 1}}, {{0, 2147483647}, {1, 0}}, {10, 10}, {20, 20},
                 {0, 0})},
      {"a total demand past 32 bits",
       problemOf({{0, 5}, {7, 0}}, {{1, 0}, {0, 1}}, {{0, 3}, {2, 0}}, {2147483647, 1},
                 {2147483647, 2147483647}, {0, 0})},
      {"an objective past 2^61", problemOf({{0, int64_t(1) << 40}, {7, 0}}, {{1, 0}, {0, 1}},
                                           {{0, 2147483647}, {0, 0}}, {10, 10}, {20, 20}, {0, 0})},
  };
  for (const Unanswered& c : cases) {
    SCOPED_TRACE(c.name);
    const DirectResult result = solvePeriodDirect(c.problem);
    EXPECT_EQ(result.status, DirectStatus::unproven);
    EXPECT_NE(result.reason, "");
  }
}

// Twelve products of demand 10 that every machine can serve, five at a time.
PeriodProblem manySets() {
  const int machines = 4, products = 12;
  Matrix prices(machines, std::vector<int64_t>(machines, 3));
  Matrix capable(machines, std::vector<int64_t>(products, 1));
  Matrix transfer(products, std::vector<int64_t>(products, 1));
  for (int q = 0; q < products; ++q) transfer[q][q] = 0;
  return problemOf(prices, capable, transfer, std::vector<int32_t>(products, 10),
                   std::vector<int32_t>(machines, 50), std::vector<int32_t>(machines, 0));
}

TEST(DirectSolve, LimitsMakeItUnproven) {
  DirectSettings fewSets;
  fewSets.maxSetsPerMachine = 100;  // each machine has C(12,5) = 792
  const DirectResult tooManySets = solvePeriodDirect(manySets(), fewSets);
  EXPECT_EQ(tooManySets.status, DirectStatus::unproven);
  EXPECT_EQ(tooManySets.reason, "machine 0 has more than 100 maximal product sets");

  DirectSettings fewNodes;
  fewNodes.maxNodes = 10;
  const DirectResult tooManyNodes = solvePeriodDirect(manySets(), fewNodes);
  EXPECT_EQ(tooManyNodes.status, DirectStatus::unproven);
  EXPECT_EQ(tooManyNodes.reason, "the search passed 10 nodes");
}

TEST(DirectSolve, SolutionHoldsTheLeastWorkloads) {
  const DirectResult result = solvePeriodDirect(totalDemandNeedsAnIdleMachine(true));
  ASSERT_EQ(result.status, DirectStatus::optimal) << result.reason;
  const DirectSolution& s = result.solution;
  // Machines 0 and 1 serve their products at the demand they serve (10 each); block 12 (30)
  // raises them to their capacityMax 12 and takes machine 2 into use for the last 6.
  EXPECT_EQ(s.workload(0), 12);
  EXPECT_EQ(s.workload(1), 12);
  EXPECT_EQ(s.workload(2), 6);
  EXPECT_TRUE(s.inUse(2));
  for (int q = 0; q < 5; ++q) EXPECT_FALSE(s.serves(2, q));
  EXPECT_EQ(s.share(0, 1), 12);
  EXPECT_EQ(s.share(1, 1), 0);
  EXPECT_EQ(s.routed(0, 1, 0, 3), 2);
  EXPECT_EQ(s.routed(1, 0, 4, 1), 1);
  EXPECT_EQ(s.flow(0, 1), 2);
  EXPECT_EQ(s.flow(1, 0), 1);
  EXPECT_TRUE(s.pairServes(0, 1, 0, 3));
  EXPECT_FALSE(s.pairServes(0, 0, 0, 0));
}

TEST(DirectSolve, ProductsWithoutFlowAreLeftToOneMachine) {
  // Both machines can serve both products; all flow is from product 0 to 1 at machine 0, so
  // machine 1 needs to serve nothing and is not in use.
  const DirectResult result = solvePeriodDirect(
      problemOf({{0, 5}, {7, 0}}, {{1, 1}, {1, 1}}, {{0, 3}, {0, 0}}, {10, 10}, {20, 20}, {0, 5}));
  ASSERT_EQ(result.status, DirectStatus::optimal);
  const DirectSolution& s = result.solution;
  EXPECT_TRUE(s.serves(0, 0) && s.serves(0, 1));
  EXPECT_FALSE(s.serves(1, 0) || s.serves(1, 1) || s.inUse(1));
  EXPECT_EQ(s.workload(0), 20);
  EXPECT_EQ(s.workload(1), 0);
  EXPECT_EQ(s.flow(0, 0), 3);
  // The choice keeps the maximal sets: both machines on both products.
  EXPECT_EQ(s.choice(), (DirectChoice{0b11, 0b11}));
}

TEST(DirectSolve, RowPricesSumTheDistancesOfEveryLocationPair) {
  // Locations 0, 1, 2 in a line (1 apart); machine 0 on locations 0 and 1, machine 1 on 2,
  // machine 2 missing.
  const std::vector<int32_t> distance = {0, 1, 2, 1, 0, 1, 2, 1, 0};
  const std::vector<int64_t> prices = rowPairPrices(3, distance, {0, 0, 1});
  EXPECT_EQ(prices, (std::vector<int64_t>{0, 3, 0, 3, 0, 0, 0, 0, 0}));
}

TEST(DirectSolve, MissingMachinesRouteForFree) {
  // Products 0 and 1; machine 0 serves 0, machines 1 and 2 serve 1, and machine 2 is not in the
  // row, so flows to it cost nothing.
  const std::vector<int32_t> distance = {0, 1, 2, 1, 0, 1, 2, 1, 0};
  PeriodProblem problem =
      problemOf({}, {{1, 0}, {0, 1}, {0, 1}}, {{0, 4}, {0, 0}}, {10, 10}, {20, 20, 20}, {0, 0, 0});
  problem.machines = 3;
  problem.pairPrice = rowPairPrices(3, distance, {0, 0, 1});
  const DirectResult result = solvePeriodDirect(problem);
  ASSERT_EQ(result.status, DirectStatus::optimal);
  EXPECT_EQ(result.objective, 0);
  EXPECT_EQ(result.solution.flow(0, 2), 4);
}

// --- A complete enumeration of every Y on small problems of other sizes --------------------

struct Enumerated {
  bool feasible = false;
  int64_t objective = 0;
};

int64_t demandOf(const PeriodProblem& p, uint64_t set) {
  int64_t total = 0;
  for (int q = 0; q < p.products; ++q)
    if ((set >> q & 1) != 0) total += p.demand[q];
  return total;
}

// The optimum over all assignments: a workload of capacityMax on every machine that can be in
// use is the best for blocks 12 and 20, and each product pair takes its cheapest pair of
// servers (no objective line for a machine with itself).
Enumerated enumerateAll(const PeriodProblem& p) {
  Enumerated best;
  const int n = p.machines, products = p.products;
  int64_t usable = 0, total = 0;
  for (int i = 0; i < n; ++i)
    if (std::max(0, p.capacityMin[i]) <= p.capacityMax[i]) usable += p.capacityMax[i];
  for (int q = 0; q < products; ++q) total += p.demand[q];
  if (usable < total) return best;
  std::vector<uint64_t> set(n, 0);
  const uint64_t choices = uint64_t(1) << (n * products);
  for (uint64_t code = 0; code < choices; ++code) {
    bool ok = true;
    for (int i = 0; i < n; ++i) {
      set[i] = (code >> (i * products)) & ((uint64_t(1) << products) - 1);
      for (int q = 0; q < products; ++q)
        if ((set[i] >> q & 1) != 0 && p.capability(i, q) < 1) ok = false;
      if (set[i] != 0 && (std::max(0, p.capacityMin[i]) > p.capacityMax[i] ||
                          demandOf(p, set[i]) > p.capacityMax[i]))
        ok = false;
    }
    for (int q = 0; q < products && ok; ++q) {
      int64_t capacity = 0;
      bool served = false;
      for (int i = 0; i < n; ++i)
        if ((set[i] >> q & 1) != 0) {
          served = true;
          capacity += p.capacityMax[i];
        }
      ok = served && capacity >= p.demand[q];
    }
    if (!ok) continue;
    int64_t cost = 0;
    for (int q = 0; q < products; ++q)
      for (int r = 0; r < products; ++r) {
        if (q == r || p.transferOf(q, r) == 0) continue;
        int64_t cheapest = INT64_MAX;
        for (int i = 0; i < n; ++i)
          for (int k = 0; k < n; ++k)
            if ((set[i] >> q & 1) != 0 && (set[k] >> r & 1) != 0)
              cheapest = std::min(cheapest, i == k ? 0 : p.price(i, k));
        cost += p.transferOf(q, r) * cheapest;
      }
    if (!best.feasible || cost < best.objective) best = {true, cost};
  }
  return best;
}

PeriodProblem randomProblem(std::mt19937& random, int machines, int products) {
  auto draw = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  PeriodProblem p;
  p.machines = machines;
  p.products = products;
  for (int i = 0; i < machines; ++i)
    for (int k = 0; k < machines; ++k) p.pairPrice.push_back(i == k ? 0 : draw(-3, 20));
  for (int i = 0; i < machines; ++i)
    for (int q = 0; q < products; ++q) p.capable.push_back(draw(0, 9) < 6 ? draw(1, 3) : 0);
  for (int q = 0; q < products; ++q)
    for (int r = 0; r < products; ++r) p.transfer.push_back(q != r && draw(0, 1) ? draw(0, 9) : 0);
  for (int q = 0; q < products; ++q)
    p.demand.push_back(draw(0, 9) == 0 ? draw(-20, 0) : draw(5, 40));
  for (int i = 0; i < machines; ++i) {
    p.capacityMax.push_back(draw(0, 9) == 0 ? draw(-5, 10) : draw(20, 100));
    p.capacityMin.push_back(draw(-5, 30));
  }
  return p;
}

// The flow between machines priced by the problem: the objective of the solution's values.
int64_t costOfFlows(const PeriodProblem& p, const DirectSolution& s) {
  int64_t cost = 0;
  for (int i = 0; i < p.machines; ++i)
    for (int k = 0; k < p.machines; ++k)
      if (i != k) cost += p.price(i, k) * s.flow(i, k);
  return cost;
}

TEST(DirectSolve, AgreesWithEveryAssignmentOnSmallProblems) {
  struct Size {
    int machines, products;
  };
  const Size sizes[] = {{1, 3}, {2, 2}, {2, 5}, {3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {5, 2}};
  std::mt19937 random(2024);
  int optimal = 0, infeasible = 0;
  for (const Size& size : sizes)
    for (int round = 0; round < 60; ++round) {
      SCOPED_TRACE(std::to_string(size.machines) + " machines, " + std::to_string(size.products) +
                   " products, round " + std::to_string(round));
      const PeriodProblem problem = randomProblem(random, size.machines, size.products);
      const Enumerated expected = enumerateAll(problem);
      const DirectResult result = solvePeriodDirect(problem);
      ASSERT_NE(result.status, DirectStatus::unproven) << result.reason;
      EXPECT_EQ(result.status == DirectStatus::optimal, expected.feasible) << result.reason;
      if (!expected.feasible || result.status != DirectStatus::optimal) {
        ++infeasible;
        continue;
      }
      ++optimal;
      EXPECT_EQ(result.objective, expected.objective);
      EXPECT_EQ(costOfFlows(problem, result.solution), result.objective);
      // The same optimum with the route bound from the start.
      DirectSettings routeFirst;
      routeFirst.quickSearchNodes = 0;
      EXPECT_EQ(solvePeriodDirect(problem, routeFirst).objective, result.objective);
      // The same optimum again from its own choice, and from the choice of another problem's
      // prices.
      const DirectResult again = solvePeriodDirect(problem, {}, &result.solution.choice());
      EXPECT_TRUE(again.stats.incumbentUsed);
      EXPECT_EQ(again.objective, result.objective);
      PeriodProblem otherRow = problem;
      for (int64_t& price : otherRow.pairPrice) price = (price * 7 + 3) % 23;
      const DirectResult other = solvePeriodDirect(otherRow, {}, &result.solution.choice());
      EXPECT_EQ(other.objective, solvePeriodDirect(otherRow).objective);
    }
  // Both outcomes are exercised.
  EXPECT_GT(optimal, 100);
  EXPECT_GT(infeasible, 20);
}

// Rows that leave machines out (a machine repeated), on small random problems: the missing
// machines, searched as one, give the optimum of every assignment and a solution whose flows
// cost it, as the search over every machine on its own does; the solution's own choice comes
// back as a valid first upper bound. The rows: several missing machines, all but one missing
// (the one left pays for no flow either), one missing (nothing to merge) and none.
TEST(DirectSolve, MissingMachinesAsOneAgreeWithEveryAssignment) {
  struct RowCase {
    const char* name;
    int products;
    PlanRow row;
    int free;  // machines that pay for no flow: those missing, or all when one is left
  };
  const RowCase cases[] = {
      {"machines 1 and 2 missing", 3, {0, 0, 0}, 3},
      {"machines 0 and 2 missing", 3, {1, 3, 1, 3}, 2},
      {"machines 0, 1 and 3 missing", 2, {2, 2, 2, 2}, 4},
      {"machines 3 and 4 missing", 2, {0, 1, 2, 2, 1}, 2},
      {"machines 2 and 3 missing", 3, {0, 1, 1, 0}, 2},
      {"machine 2 missing", 4, {0, 1, 1}, 1},
      {"no machine missing", 3, {2, 0, 1}, 0},
  };
  std::mt19937 random(31);
  int optimal = 0, mergedSolves = 0;
  for (const RowCase& c : cases)
    for (int round = 0; round < 60; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      const int machines = static_cast<int>(c.row.size());
      PeriodProblem problem = randomProblem(random, machines, c.products);
      std::vector<int32_t> distance;
      for (int u = 0; u < machines * machines; ++u)
        distance.push_back(
            u % (machines + 1) == 0 ? 0 : std::uniform_int_distribution<int>(1, 9)(random));
      problem.pairPrice = rowPairPrices(machines, distance, c.row);
      const Enumerated expected = enumerateAll(problem);
      const DirectResult result = solvePeriodDirect(problem);
      DirectSettings apart;
      apart.mergeFreeMachines = false;
      const DirectResult separate = solvePeriodDirect(problem, apart);
      ASSERT_NE(result.status, DirectStatus::unproven) << result.reason;
      EXPECT_EQ(result.status == DirectStatus::optimal, expected.feasible) << result.reason;
      EXPECT_EQ(separate.status, result.status);
      EXPECT_EQ(separate.stats.mergedMachines, 0);
      // Merged are the free machines whose sets meet their own demands; with fewer than two
      // there is nothing to merge.
      EXPECT_LE(result.stats.mergedMachines, c.free);
      EXPECT_NE(result.stats.mergedMachines, 1);
      mergedSolves += result.stats.mergedMachines > 0;
      if (!expected.feasible || result.status != DirectStatus::optimal) continue;
      ++optimal;
      EXPECT_EQ(result.objective, expected.objective);
      EXPECT_EQ(separate.objective, expected.objective);
      EXPECT_EQ(costOfFlows(problem, result.solution), result.objective);
      for (int i = 0; i < machines; ++i)
        for (int q = 0; q < c.products; ++q)
          EXPECT_TRUE(!result.solution.serves(i, q) || problem.capability(i, q) >= 1)
              << "machine " << i << " serves product " << q;
      const DirectResult again = solvePeriodDirect(problem, {}, &result.solution.choice());
      EXPECT_TRUE(again.stats.incumbentUsed);
      EXPECT_EQ(again.objective, result.objective);
      // The choice of the machines kept apart is as good a first upper bound.
      const DirectResult fromApart = solvePeriodDirect(problem, {}, &separate.solution.choice());
      EXPECT_TRUE(fromApart.stats.incumbentUsed);
      EXPECT_EQ(fromApart.objective, result.objective);
      EXPECT_EQ(costOfFlows(problem, fromApart.solution), result.objective);
    }
  EXPECT_GT(optimal, 150);
  EXPECT_GT(mergedSolves, 150);
}

// Machines 2 and 3 missing from the row 0 1 4 0 1 (all distances 1). Products a, b, c, d of
// demands 30, -10, 10, 10 and one unit from c to d. Machine 2 (capacityMax 25) is capable of a
// and b: its set {a, b} fits, yet alone it cannot meet the demand 30 of a. Machine 0
// (capacityMax 35) takes {a} or {c, d}; machine 1 only c, machine 4 only d, machine 3 only b.
// With `aElsewhere` false machine 0 cannot serve a: no machine with machine 2 meets its demand.
PeriodProblem missingMachineShortOfADemand(bool aElsewhere) {
  std::vector<int32_t> distance;
  for (int u = 0; u < 5; ++u)
    for (int v = 0; v < 5; ++v) distance.push_back(u == v ? 0 : 1);
  Matrix transfer(4, std::vector<int64_t>(4, 0));
  transfer[2][3] = 1;
  PeriodProblem problem = problemOf(
      {}, {{aElsewhere ? 1 : 0, 0, 1, 1}, {0, 0, 1, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}},
      transfer, {30, -10, 10, 10}, {35, 100, 25, 25, 100}, {0, 0, 0, 0, 0});
  problem.machines = 5;
  problem.pairPrice = rowPairPrices(5, distance, {0, 1, 4, 0, 1});
  return problem;
}

// A missing machine joins the others only where each set of it meets on its own the demand of
// every product it holds; otherwise it is searched on its own, and the answer stays the model's.
TEST(DirectSolve, MissingMachineShortOfADemandIsKeptApart) {
  const struct {
    const char* name;
    PeriodProblem problem;
    DirectStatus status;
    int64_t objective;
  } cases[] = {
      // Machine 0 must serve a beside machine 2; c to d then goes from machine 1 to machine 4
      // (locations 1 and 4 to location 2).
      {"machine 0 serves a too", missingMachineShortOfADemand(true), DirectStatus::optimal, 2},
      {"nobody else serves a", missingMachineShortOfADemand(false), DirectStatus::infeasible, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DirectResult result = solvePeriodDirect(c.problem);
    EXPECT_EQ(result.status, c.status) << result.reason;
    EXPECT_EQ(result.objective, c.objective);
    EXPECT_EQ(result.stats.mergedMachines, 0);
    EXPECT_EQ(enumerateAll(c.problem).feasible, c.status == DirectStatus::optimal);
  }
}

// Problems too large to enumerate: the search on the cheaper bounds alone, with the route bound
// from the start and with it after a few nodes find the same optimum, with solutions that cost
// it.
TEST(DirectSolve, BoundsAgreeOnLargerProblems) {
  std::mt19937 random(77);
  int optimal = 0;
  long long routeNodes = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const PeriodProblem problem = randomProblem(random, 7 + round % 3, 8 + round % 4);
    DirectSettings cheapOnly, routeFirst, routeSoon;
    cheapOnly.quickSearchNodes = cheapOnly.maxNodes;
    routeFirst.quickSearchNodes = 0;
    routeSoon.quickSearchNodes = 50;
    const DirectResult plain = solvePeriodDirect(problem, cheapOnly);
    ASSERT_NE(plain.status, DirectStatus::unproven) << plain.reason;
    for (const DirectSettings& settings : {routeFirst, routeSoon}) {
      const DirectResult result = solvePeriodDirect(problem, settings);
      EXPECT_EQ(result.status, plain.status) << result.reason;
      EXPECT_EQ(result.objective, plain.objective);
      if (result.status == DirectStatus::optimal) {
        EXPECT_EQ(costOfFlows(problem, result.solution), result.objective);
      }
      routeNodes += result.stats.nodes;
    }
    optimal += plain.status == DirectStatus::optimal;
  }
  EXPECT_GT(optimal, 6);
  // The searches are not all settled at the root.
  EXPECT_GT(routeNodes, 1000);
}

// Rows that hold every machine once, on generated instances: the shape whose searches go
// deepest, where the route bound's nodes also drop what only the sets it screens out could
// serve. With the route bound from the start and with it after a few nodes, the search gives
// the optimum of the search on the cheaper bounds alone (or finds no solution with it), and a
// solution whose flows cost it.
TEST(DirectSolve, RouteBoundAgreesOnRowsOfGeneratedInstances) {
  struct GeneratedCase {
    const char* name;
    int machines, products;
    Tightness tightness;
    uint32_t seed;
  };
  const GeneratedCase cases[] = {
      {"tight 7 x 7", 7, 7, Tightness::tight, 3},   {"medium 7 x 7", 7, 7, Tightness::medium, 1},
      {"medium 8 x 8", 8, 8, Tightness::medium, 2}, {"medium 8 x 9", 8, 9, Tightness::medium, 4},
      {"loose 6 x 8", 6, 8, Tightness::loose, 1},   {"loose 7 x 7", 7, 7, Tightness::loose, 5},
  };
  long long routeNodes = 0;
  for (const GeneratedCase& c : cases) {
    GeneratorSettings settings;
    settings.machines = c.machines;
    settings.products = c.products;
    settings.periods = 2;
    settings.seed = c.seed;
    settings.tightness = c.tightness;
    const Instance data = generateInstance(settings);
    // The identity row, the row turned by three places and the row reversed.
    std::vector<PlanRow> rows(3, PlanRow(static_cast<size_t>(c.machines)));
    for (int u = 0; u < c.machines; ++u) {
      rows[0][static_cast<size_t>(u)] = u;
      rows[1][static_cast<size_t>(u)] = (u + 3) % c.machines;
      rows[2][static_cast<size_t>(u)] = c.machines - 1 - u;
    }
    for (int s = 0; s < data.periods; ++s)
      for (size_t n = 0; n < rows.size(); ++n) {
        SCOPED_TRACE(std::string(c.name) + ", period " + std::to_string(s) + ", row " +
                     std::to_string(n));
        const PeriodProblem problem = periodProblem(data, s, rows[n]);
        DirectSettings cheapOnly, routeFirst, routeSoon;
        cheapOnly.quickSearchNodes = cheapOnly.maxNodes;
        routeFirst.quickSearchNodes = 0;
        routeSoon.quickSearchNodes = 20;
        const DirectResult plain = solvePeriodDirect(problem, cheapOnly);
        ASSERT_NE(plain.status, DirectStatus::unproven) << plain.reason;
        for (const DirectSettings& each : {routeFirst, routeSoon}) {
          const DirectResult result = solvePeriodDirect(problem, each);
          EXPECT_EQ(result.status, plain.status) << result.reason;
          EXPECT_EQ(result.objective, plain.objective);
          if (result.status == DirectStatus::optimal) {
            EXPECT_EQ(costOfFlows(problem, result.solution), result.objective);
          }
          routeNodes += result.stats.nodes;
        }
      }
  }
  // The searches go below the root.
  EXPECT_GT(routeNodes, 1000);
}

TEST(DirectSolve, IgnoresAnIncumbentThatDoesNotFit) {
  const PeriodProblem problem = threeMachines();
  const DirectChoice wrongSize = {0b011};
  const DirectChoice overfull = {0b111, 0b100, 0b001};   // machine 0 over its capacity
  const DirectChoice incapable = {0b011, 0b010, 0b001};  // machine 1 cannot serve product 1
  const DirectChoice unserved = {0b110, 0b100, 0b000};   // nobody serves product 0
  for (const DirectChoice* choice : {&wrongSize, &overfull, &incapable, &unserved}) {
    const DirectResult result = solvePeriodDirect(problem, {}, choice);
    EXPECT_FALSE(result.stats.incumbentUsed);
    EXPECT_EQ(result.objective, 2);
  }
  const DirectChoice costly = {0b110, 0b100, 0b001};  // the choice that costs 55
  const DirectResult warm = solvePeriodDirect(problem, {}, &costly);
  EXPECT_TRUE(warm.stats.incumbentUsed);
  EXPECT_EQ(warm.objective, 2);
}

}  // namespace
