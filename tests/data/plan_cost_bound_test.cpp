// The reader's bound on a plan's cost: data at the bound is taken and its costliest plans cost
// exactly the bound on the real solver, data one past it is refused, and no plan of taken data
// leaves the 32-bit range.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "data/instance.h"
#include "eval/evaluation.h"
#include "plan/plan.h"
#include "reader_checks.h"
#include "support/captured_output.h"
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

// 9 x 79536431 = 715827879, and 3 x 715827879 = 2147483637: ten below the largest int.
constexpr int32_t kEdgeDistance = 79536431;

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
       "transfer) x 715827879 (largest cost per unit of flow) + 2 x 6 (rearrangement costs)"},
      {"negative costs at the bound", -kEdgeDistance, 1, {-1, -1, 0, -1, -1, -1}, nullptr},
      {"negative costs one past the bound",
       -kEdgeDistance,
       1,
       {-1, -1, 1, -1, -1, -1},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483649 = 3 (total "
       "transfer) x 715827879 (largest cost per unit of flow) + 2 x 6 (rearrangement costs)"},
      // One distance per period would fit many times over; a machine on three locations
      // paying for a machine on three others does not.
      {"distance past the bound for repeated machines",
       kEdgeDistance + 1,
       1,
       {0, 0, 0, 0, 0, 0},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483664 = 3 (total "
       "transfer) x 715827888 (largest cost per unit of flow) + 2 x 0 (rearrangement costs)"},
      {"transfer at the bound", 1, kEdgeDistance, {5, 0, 0, 0, 0, 0}, nullptr},
      {"transfer past the bound",
       1,
       kEdgeDistance + 1,
       {0, 0, 0, 0, 0, 0},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483664 = 238609296 "
       "(total transfer) x 9 (largest cost per unit of flow) + 2 x 0 (rearrangement costs)"},
      {"rearrangement costs at the bound", 0, 0, {1073741823, 0, 0, 0, 0, 0}, nullptr},
      {"rearrangement costs past the bound",
       0,
       0,
       {1073741800, 0, 0, 24, 0, 0},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483648 = 0 (total "
       "transfer) x 0 (largest cost per unit of flow) + 2 x 1073741824 (rearrangement costs)"},
      {"negative rearrangement costs past the bound",
       0,
       0,
       {0, -1073741824, 0, 0, 0, 0},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 2147483648 = 0 (total "
       "transfer) x 0 (largest cost per unit of flow) + 2 x 1073741824 (rearrangement costs)"},
      {"largest costs past the bound",
       INT32_MIN,
       INT32_MAX,
       {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
       "d.txt: a plan's cost could exceed 2147483647: its bound is 124515522465327218688 = "
       "6442450941 (total transfer) x 19327352832 (largest cost per unit of flow) + 2 x "
       "12884901888 (rearrangement costs)"},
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

  // The plan's costs on the real solver for `data`, however the reader takes it.
  static PlanCost costQuietly(const Instance& data, const LayoutPlan& plan) {
    Evaluation evaluation(data);
    CapturedOutput captured(Streams::err);
    const PlanCost cost = evaluation.costPlan(plan);
    const std::string errors = captured.err();
    EXPECT_EQ(errors, "");
    return cost;
  }

  std::unique_ptr<ScratchWorkingFolder> scratch_;
  fs::path workDir_;
};

// Machine 0 on three locations and machine 1 on the other three: every unit from machine 0 to
// machine 1 pays nine distances, and every location changes its machine twice. At the bound
// the plan costs exactly the bound; one distance unit more and it would leave the 32-bit range,
// which is why the reader refuses such data (set here without the reader, the cost is cut).
TEST_F(RealSolverCost, APlanWithRepeatedMachinesCostsExactlyTheBound) {
  const LayoutPlan split = {PlanRow{0, 0, 0, 1, 1, 1}, PlanRow{1, 1, 1, 0, 0, 0},
                            PlanRow{0, 0, 0, 1, 1, 1}};
  struct Case {
    const char* name;
    int32_t distance;
    int32_t rearrangement[kDesignMachines];
    bool taken;
    long long periodCost;
    long long total;  // rearrangement + the three periods
  };
  const Case cases[] = {
      {"positive costs at the bound",
       kEdgeDistance,
       {1, 1, 1, 1, 1, 0},
       true,
       715827879,
       2147483647},
      {"positive costs past the bound",
       kEdgeDistance + 1,
       {1, 1, 1, 1, 1, 0},
       false,
       715827888,
       2147483674},
      {"negative costs at the bound",
       -kEdgeDistance,
       {-1, -1, 0, -1, -1, -1},
       true,
       -715827879,
       -2147483647},
      {"negative costs past the bound",
       -kEdgeDistance - 1,
       {-1, -1, 0, -1, -1, -1},
       false,
       -715827888,
       -2147483674},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Instance data = costData(c.distance, 1, c.rearrangement);
    EXPECT_EQ(take(data), c.taken);
    const PlanCost cost = costQuietly(data, split);
    ASSERT_TRUE(cost.complete);
    long long sum = cost.rearrangement;
    for (int s = 0; s < kDesignPeriods; ++s) {
      EXPECT_EQ(cost.period[s], c.periodCost) << "period " << s;
      sum += cost.period[s];
    }
    EXPECT_EQ(sum, c.total);
    if (c.taken) {
      EXPECT_EQ(cost.total, c.total);
    }
  }
}

// Random data, scaled to the largest distances the reader takes, and random plans whose rows
// hold two or three machines, as the re-sequencing trials do: every period cost and every total
// is the exact sum of its parts within the 32-bit range, never cut to it.
TEST_F(RealSolverCost, NoPlanOfTakenDataLeavesThe32BitRange) {
  std::mt19937 random(20250611);
  auto between = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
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

    // The largest factor of the distances that the reader takes.
    auto scaled = [&base](int32_t factor) {
      Instance data = base;
      for (auto& row : data.distance)
        for (int32_t& d : row) d *= factor;
      return data;
    };
    int32_t taken = 0, refused = INT32_MAX / 100;
    while (refused - taken > 1) {
      const int32_t factor = taken + (refused - taken) / 2;
      (take(scaled(factor)) ? taken : refused) = factor;
    }
    ASSERT_GT(taken, 0);
    const Instance data = scaled(taken);
    ASSERT_TRUE(take(data));

    for (int p = 0; p < 4; ++p) {
      const int machines[3] = {between(0, 5), between(0, 5), between(0, 5)};
      LayoutPlan plan = zeroPlan(data.machines, data.periods);
      for (PlanRow& row : plan)
        for (int& machine : row) machine = machines[between(0, p == 0 ? 1 : 2)];
      const PlanCost cost = costQuietly(data, plan);
      ASSERT_TRUE(cost.complete);
      long long sum = cost.rearrangement;
      for (int s = 0; s < data.periods; ++s) {
        EXPECT_GT(cost.period[s], INT32_MIN);
        EXPECT_LT(cost.period[s], INT32_MAX);
        sum += cost.period[s];
      }
      EXPECT_LE(std::llabs(sum), static_cast<long long>(INT32_MAX));
      EXPECT_EQ(cost.total, sum);
    }
  }
}

}  // namespace
