// The reader's bound on the cost of permutation plans and each plan's own bound: data at the
// bound is taken and its costliest plans cost exactly the bound on the real solver, data one
// past it is refused; a plan whose rows repeat machines past its own bound has no cost, in
// `cost` as in the search; and no plan of taken data leaves the 32-bit range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "data/instance.h"
#include "eval/evaluation.h"
#include "eval/evaluation_records.h"
#include "eval/evaluators.h"
#include "plan/cost_bound.h"
#include "plan/plan.h"
#include "reader_checks.h"
#include "support/captured_output.h"
#include "support/collected_console.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Machine 0 alone can make product 0 and machine 1 alone product 1, so a transfer from product
// 0 to product 1 always flows from machine 0 to machine 1. Every distance between two
// locations is `distance`; those from a location to itself are the largest int, which no plan
// ever pays. Each period sends `transfer` from product 0 to product 1.
// The classic sizes: six machines and products, three periods.
Instance costData(int32_t distance, int32_t transfer,
                  const int32_t (&rearrangement)[kDesignMachines]) {
  Instance data = makeDesignInstance();
  for (int u = 0; u < data.machines; ++u)
    for (int v = 0; v < data.machines; ++v) data.distance[u][v] = u == v ? INT32_MAX : distance;
  for (int i = 0; i < data.machines; ++i)
    for (int q = 0; q < data.products; ++q) data.capable[i][q] = i < 2 ? (q == i) : (q >= 2);
  for (int s = 0; s < data.periods; ++s) data.transfer[s][0][1] = transfer;
  for (int q = 0; q < data.products; ++q)
    for (int s = 0; s < data.periods; ++s) data.demand[q][s] = 1;
  for (int u = 0; u < data.machines; ++u) {
    data.rearrangementCost[u] = rearrangement[u];
    data.capacityMax[u] = 100;
  }
  return data;
}

// 3 x 715827879 = 2147483637: ten below the largest int. A permutation row pays one distance
// per unit of flow, a row that splits six locations between machines 0 and 1 pays nine.
constexpr int32_t kEdgeDistance = 715827879;
constexpr int32_t kSplitEdgeDistance = 79536431;  // x 9 = kEdgeDistance

TEST(PlanCostBound, DataAtTheBoundIsTakenAndOnePastIsRefused) {
  struct Case {
    const char* name;
    int32_t distance;
    int32_t transfer;
    int32_t rearrangement[kDesignMachines];
    const char* message;  // nullptr: taken
  };
  const Case cases[] = {
      {"at the bound", kEdgeDistance, 1, {1, 1, 1, 1, 1, 0}, nullptr},
      {"one past the bound",
       kEdgeDistance,
       1,
       {1, 1, 1, 1, 1, 1},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483649 = 3 (total "
       "transfer) x 715827879 (largest distance between two locations) + 2 x 6 (rearrangement "
       "costs)"},
      {"negative costs at the bound", -kEdgeDistance, 1, {-1, -1, 0, -1, -1, -1}, nullptr},
      {"negative costs one past the bound",
       -kEdgeDistance,
       1,
       {-1, -1, 1, -1, -1, -1},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483649 = 3 (total "
       "transfer) x 715827879 (largest distance between two locations) + 2 x 6 (rearrangement "
       "costs)"},
      // A machine on three locations paying for a machine on three others would pass 32 bits;
      // the permutation plans, the search's plans, fit many times over. Such a plan is bounded
      // on its own where it is costed.
      {"distance past the bound for repeated machines",
       kSplitEdgeDistance + 1,
       1,
       {0, 0, 0, 0, 0, 0},
       nullptr},
      {"transfer at the bound", 1, kEdgeDistance, {5, 0, 0, 0, 0, 0}, nullptr},
      {"transfer past the bound",
       1,
       kEdgeDistance + 1,
       {4, 0, 0, 0, 0, 0},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483648 = 2147483640 "
       "(total transfer) x 1 (largest distance between two locations) + 2 x 4 (rearrangement "
       "costs)"},
      {"rearrangement costs at the bound", 0, 0, {1073741823, 0, 0, 0, 0, 0}, nullptr},
      {"rearrangement costs past the bound",
       0,
       0,
       {1073741800, 0, 0, 24, 0, 0},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483648 = 0 (total "
       "transfer) x 0 (largest distance between two locations) + 2 x 1073741824 (rearrangement "
       "costs)"},
      {"negative rearrangement costs past the bound",
       0,
       0,
       {0, -1073741824, 0, 0, 0, 0},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483648 = 0 (total "
       "transfer) x 0 (largest distance between two locations) + 2 x 1073741824 (rearrangement "
       "costs)"},
      {"largest costs past the bound",
       INT32_MIN,
       INT32_MAX,
       {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 13835058074609516544 = "
       "6442450941 (total transfer) x 2147483648 (largest distance between two locations) + 2 "
       "x 12884901888 (rearrangement costs)"},
      // A negative transfer means nothing: it is refused before the bound is looked at.
      {"negative transfer of every period",
       INT32_MAX,
       -5,
       {0, 0, 0, 0, 0, 0},
       "d.txt:19: transfers, row 1: a transfer cannot be negative, found -5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance read;
    std::string error;
    const bool taken = parseInstance(
        reader_checks::instanceText(costData(c.distance, c.transfer, c.rearrangement)), "d.txt",
        read, error);
    EXPECT_EQ(taken, c.message == nullptr);
    EXPECT_EQ(error, c.message == nullptr ? "" : c.message);
  }
}

// Four machines, each the only one for its product, one period, a transfer of 1 between every
// two products, and one pair of locations `far` apart in both directions, the others 0 apart:
// as a QAPLIB instance whose distances hold a few large values. Every unit of flow may pay
// `far`, so the total transfer bounds the cost at 12 x far; but a permutation gives the far pair
// of locations to one pair of machines, whose flow is 1 each way: its cost is at most the
// largest flow between two machines times the sum of the distances, 2 x far.
Instance farPairData(int32_t far) {
  Instance data = makeInstance(4, 4, 1);
  data.distance[0][1] = data.distance[1][0] = far;
  for (int i = 0; i < 4; ++i) {
    data.capable[i][i] = 1;
    data.demand[i][0] = 1;
    data.capacityMax[i] = 1;
    for (int j = 0; j < 4; ++j)
      if (i != j) data.transfer[0][i][j] = 1;
  }
  return data;
}

TEST(PlanCostBound, ThePairsOfMachinesBoundTheCostOfPermutations) {
  struct Case {
    const char* name;
    int32_t far;
    const char* message;  // nullptr: taken
  };
  const Case cases[] = {
      {"at the bound", 1073741823, nullptr},
      {"one past the bound", 1073741824,
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483648 = 1 (largest flow "
       "between two machines, summed over the periods) x 2147483648 (sum of the distances) + 0 x "
       "0 (rearrangement costs)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance read;
    std::string error;
    const bool taken =
        parseInstance(reader_checks::instanceText(farPairData(c.far)), "d.txt", read, error);
    EXPECT_EQ(taken, c.message == nullptr);
    EXPECT_EQ(error, c.message == nullptr ? "" : c.message);
  }
}

class RealSolverCost : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchWorkingFolder>("mlayout-cost-bound");
    workDir_ = scratch_->path();
    ASSERT_FALSE(workDir_.empty());
  }
  void TearDown() override { scratch_.reset(); }

  // Reads `data` as a data file; false when the reader refuses it.
  static bool take(const Instance& data) {
    Instance read;
    std::string error;
    return parseInstance(reader_checks::instanceText(data), "d.txt", read, error);
  }

  // The plan's costs on the real solver for `data`, however the reader takes it; `errors` gets
  // what the evaluation writes on standard error.
  static PlanCost costOf(const Instance& data, const LayoutPlan& plan, std::string& errors) {
    Evaluation evaluation(data);
    CapturedOutput captured(Streams::err);
    const PlanCost cost = evaluation.costPlan(plan);
    errors = captured.err();
    return cost;
  }
  static PlanCost costQuietly(const Instance& data, const LayoutPlan& plan) {
    std::string errors;
    const PlanCost cost = costOf(data, plan, errors);
    EXPECT_EQ(errors, "");
    return cost;
  }

  std::unique_ptr<ScratchWorkingFolder> scratch_;
  fs::path workDir_;
};

// Machine 0 on three locations and machine 1 on the other three: every unit from machine 0 to
// machine 1 pays nine distances, and every location changes its machine twice. The data is
// taken either way (a permutation plan pays one distance a unit). At its own bound the plan
// costs exactly that bound; one distance unit more and its cost would leave the 32-bit range,
// so it is not solved: it has no cost, every period unsolved, and the one line says why.
TEST_F(RealSolverCost, APlanWithRepeatedMachinesCostsExactlyItsOwnBound) {
  const LayoutPlan split = {PlanRow{0, 0, 0, 1, 1, 1}, PlanRow{1, 1, 1, 0, 0, 0},
                            PlanRow{0, 0, 0, 1, 1, 1}};
  struct Case {
    const char* name;
    int32_t distance;
    int32_t rearrangement[kDesignMachines];
    bool solved;
    long long periodCost;
    long long total;      // rearrangement + the three periods
    const char* message;  // on standard error, when not solved
  };
  const Case cases[] = {
      {"positive costs at the bound",
       kSplitEdgeDistance,
       {1, 1, 1, 1, 1, 0},
       true,
       715827879,
       2147483647,
       ""},
      {"positive costs past the bound",
       kSplitEdgeDistance + 1,
       {1, 1, 1, 1, 1, 0},
       false,
       0,
       kMaxCost,
       "the plan's cost could exceed 2147483647: its bound is 2147483674 = 3 (total transfer) x "
       "715827888 (largest cost per unit of flow of its rows) + 10 (its rearrangement cost); it "
       "costs 2147483647\n"},
      {"negative costs at the bound",
       -kSplitEdgeDistance,
       {-1, -1, 0, -1, -1, -1},
       true,
       -715827879,
       -2147483647,
       ""},
      {"negative costs past the bound",
       -kSplitEdgeDistance - 1,
       {-1, -1, 0, -1, -1, -1},
       false,
       0,
       kMaxCost,
       "the plan's cost could exceed 2147483647: its bound is 2147483674 = 3 (total transfer) x "
       "715827888 (largest cost per unit of flow of its rows) + 10 (its rearrangement cost); it "
       "costs 2147483647\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Instance data = costData(c.distance, 1, c.rearrangement);
    EXPECT_TRUE(take(data));
    EXPECT_EQ(planCostBound(data, split).fits(), c.solved);
    std::string errors;
    const PlanCost cost = costOf(data, split, errors);
    EXPECT_EQ(errors, c.message);
    EXPECT_EQ(cost.complete, c.solved);
    long long sum = cost.rearrangement;
    for (int s = 0; s < kDesignPeriods; ++s) {
      EXPECT_EQ(cost.solved[static_cast<size_t>(s)], c.solved) << "period " << s;
      EXPECT_EQ(cost.period[static_cast<size_t>(s)], c.periodCost) << "period " << s;
      sum += cost.period[static_cast<size_t>(s)];
    }
    if (c.solved) {
      EXPECT_EQ(sum, c.total);
    }
    EXPECT_EQ(cost.total, c.total);
  }
}

// The far pair at the reader's bound: the permutation that puts two machines on the far pair
// costs exactly the bound, 2 x far.
TEST_F(RealSolverCost, APermutationCostsExactlyThePairsBound) {
  const Instance data = farPairData(1073741823);
  ASSERT_TRUE(take(data));
  const PlanCost cost = costQuietly(data, {PlanRow{0, 1, 2, 3}});
  ASSERT_TRUE(cost.complete);
  EXPECT_EQ(cost.total, 2147483646);
}

// Random data, scaled to the largest distances the reader takes, and random plans: permutation
// plans and plans whose rows hold two or three machines, as the re-sequencing trials do. A
// permutation plan always has its cost; a plan with repeated machines has one when its own
// bound fits, also at the largest scale at which it fits. Every period cost and every total is
// then the exact sum of its parts within the 32-bit range, never cut to it.
TEST_F(RealSolverCost, NoPlanOfTakenDataLeavesThe32BitRange) {
  std::mt19937 random(20250611);
  auto between = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto expectExact = [](const Instance& data, const PlanCost& cost) {
    long long sum = cost.rearrangement;
    for (int s = 0; s < data.periods; ++s) {
      EXPECT_GT(cost.period[static_cast<size_t>(s)], INT32_MIN);
      EXPECT_LT(cost.period[static_cast<size_t>(s)], INT32_MAX);
      sum += cost.period[static_cast<size_t>(s)];
    }
    EXPECT_LE(std::llabs(sum), static_cast<long long>(INT32_MAX));
    EXPECT_EQ(cost.total, sum);
  };
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE("instance " + std::to_string(trial));
    const int32_t noRearrangement[kDesignMachines] = {};
    Instance base = costData(0, 0, noRearrangement);
    // Distances of one sign, so that the costliest flows add up; below 0 the solver seeks them.
    const int sign = trial % 2 == 0 ? -1 : 1;
    for (int u = 0; u < base.machines; ++u)
      for (int v = 0; v < base.machines; ++v) base.distance[u][v] = sign * between(1, 100);
    for (int s = 0; s < base.periods; ++s)
      for (int pair = 0; pair < 4; ++pair)
        base.transfer[s][between(0, 5)][between(0, 5)] += between(0, 9);
    for (int u = 0; u < base.machines; ++u) base.rearrangementCost[u] = between(-1000, 1000);

    // The distances times `factor`.
    auto scaled = [&base](int32_t factor) {
      Instance data = base;
      for (auto& row : data.distance)
        for (int32_t& d : row) d *= factor;
      return data;
    };
    // The largest factor up to INT32_MAX / 100 at which `holds` holds.
    auto largestFactor = [&scaled](const std::function<bool(const Instance&)>& holds) {
      int32_t yes = 0, no = INT32_MAX / 100;
      while (no - yes > 1) {
        const int32_t factor = yes + (no - yes) / 2;
        (holds(scaled(factor)) ? yes : no) = factor;
      }
      return yes;
    };
    const int32_t taken = largestFactor(take);
    ASSERT_GT(taken, 0);
    const Instance data = scaled(taken);
    ASSERT_TRUE(take(data));

    for (int p = 0; p < 4; ++p) {
      SCOPED_TRACE("plan " + std::to_string(p));
      LayoutPlan permutation = zeroPlan(data.machines, data.periods);
      for (PlanRow& row : permutation) {
        for (int u = 0; u < data.machines; ++u) row[static_cast<size_t>(u)] = u;
        std::shuffle(row.begin(), row.end(), random);
      }
      const PlanCost permutationCost = costQuietly(data, permutation);
      ASSERT_TRUE(permutationCost.complete);
      expectExact(data, permutationCost);

      const int machines[3] = {between(0, 5), between(0, 5), between(0, 5)};
      LayoutPlan repeated = zeroPlan(data.machines, data.periods);
      for (PlanRow& row : repeated)
        for (int& machine : row) machine = machines[between(0, p == 0 ? 1 : 2)];
      std::string errors;
      const PlanCost atTaken = costOf(data, repeated, errors);
      EXPECT_EQ(atTaken.complete, planCostBound(data, repeated).fits());
      if (atTaken.complete) expectExact(data, atTaken);

      const int32_t fitting = largestFactor(
          [&repeated](const Instance& d) { return planCostBound(d, repeated).fits(); });
      const Instance own = scaled(fitting);
      const PlanCost atOwn = costQuietly(own, repeated);
      ASSERT_TRUE(atOwn.complete);
      expectExact(own, atOwn);
    }
  }
}

// The search's evaluation on data taken for its permutation plans: a trial plan whose rows
// repeat machines past its own bound costs kMaxCost, as a plan without solution, without a
// message; it is counted as an evaluation and never becomes the best. Other plans, repeated
// machines or not, cost what they cost.
TEST_F(RealSolverCost, TheSearchTakesAPlanPastItsOwnBoundForAPlanWithoutSolution) {
  const int32_t rearrangement[kDesignMachines] = {1, 1, 1, 1, 1, 0};
  const Instance data = costData(kSplitEdgeDistance + 1, 1, rearrangement);
  ASSERT_TRUE(take(data));
  const PlanRow identity = {0, 1, 2, 3, 4, 5};
  const PlanRow split = {0, 0, 0, 1, 1, 1};
  const PlanRow twice = {0, 0, 1, 2, 3, 4};
  struct Case {
    const char* name;
    LayoutPlan plan;
    int cost;
    int bestEverCost;  // after this evaluation
  };
  const long long d = kSplitEdgeDistance + 1;
  const Case cases[] = {
      {"rows that repeat machines past the plan's bound",
       {split, split, split},
       kMaxCost,
       kMaxCost},
      {"a machine twice in every row",
       {twice, twice, twice},
       static_cast<int>(3 * 2 * d),
       static_cast<int>(3 * 2 * d)},
      {"permutations",
       {identity, identity, identity},
       static_cast<int>(3 * d),
       static_cast<int>(3 * d)},
      {"past the bound after a best", {split, identity, split}, kMaxCost, static_cast<int>(3 * d)},
  };
  for (const char* evaluator : {"milp", "direct"}) {
    SCOPED_TRACE(evaluator);
    EvaluationSettings settings;
    ASSERT_TRUE(Evaluator::parse(evaluator, settings.evaluator));
    Evaluation evaluation(data, settings);
    CollectedConsole console;
    BestEverRecord bestEver(console);
    evaluation.addObserver(bestEver);
    CapturedOutput captured(Streams::both);
    int evaluations = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(evaluation.evaluatePlan(c.plan), c.cost);
      EXPECT_EQ(evaluation.state.evaluationCount, ++evaluations);
      EXPECT_EQ(evaluation.state.bestEverCost, c.bestEverCost);
    }
    // Asked only below a cutoff, as the searches' lazy evaluation asks, such a plan is still
    // one without solution, its periods known from the plans before or not.
    const LayoutPlan past = {split, identity, split};
    EXPECT_EQ(evaluation.evaluatePlanBelow(past, static_cast<int>(100 * d)), kMaxCost);
    EXPECT_EQ(evaluation.state.bestEverCost, static_cast<int>(3 * d));
    EXPECT_EQ(captured.err(), "");
  }
}

}  // namespace
