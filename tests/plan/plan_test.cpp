/*
 * Checks the path from random draws to a finished plan: draws become indices, indices shuffle a
 * row, and the shuffled row is repeated for each period. The fixture replaces the generator's
 * source with a script, so exact indices, swaps and draw counts can be stated by hand. The plain
 * tests use seeded generators or literal plans and check properties instead: shape, permutation,
 * printed text and the 0/1 placement matrix. A scripted test must call play() before it draws, or
 * it gets only zeros.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/instance.h"
#include "plan/plan.h"
#include "random/random.h"

namespace {

// A generator whose draws are scripted: it yields the values given to play() in turn, then
// zeros.
class ScriptedDraws : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source reads the script through this at each draw, so play() can swap the script later
    // without installing a new source. The bound is tested before the read, which makes an empty
    // script valid.
    random.setSource([this] { return scriptAt < script.size() ? script[scriptAt++] : 0; });
  }
  void play(std::vector<int> values) {
    script = std::move(values);
    // Without this reset, a new script would start where the previous one stopped.
    scriptAt = 0;
  }

  RandomGenerator random;
  std::vector<int> script;
  size_t scriptAt = 0;
};

TEST_F(ScriptedDraws, DrawIndexRejectsOnlyTheIncompleteTopBlock) {
  struct Case {
    int n;
    std::vector<int> draws;
    int index;
    // Counts rejected draws too: for n = 3 the draws 32766, 32767, 7 make three, and 7 % 3 = 1 is
    // the index.
    int drawsTaken;
  };
  // A draw is one of 32768 values, and those past the last full multiple of n are rejected to keep
  // the indices equally likely. For 40, 819 x 40 = 32760, so 32760 is drawn again and 32759 gives
  // 32759 % 40 = 39.
  const Case cases[] = {
      {2, {32767}, 1, 1},  // no value is rejected for 2
      {4, {32767}, 3, 1},  // nor for 4
      {4, {32764}, 0, 1},
      {3, {32766, 32767, 7}, 1, 3},  // 32766 and 32767 are rejected for 3
      {3, {32765}, 32765 % 3, 1},
      {5, {32765, 32766, 32767, 9}, 4, 4},  // 32765..32767 for 5
      {5, {32764}, 32764 % 5, 1},
      {6, {32766, 32767, 11}, 5, 3},  // 32766 and 32767 for 6
      {6, {32765}, 32765 % 6, 1},
      {6, {0}, 0, 1},
      {40, {32760, 32759}, 39, 2},  // 32760..32767 for 40, the most machines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", first draw " + std::to_string(c.draws[0]));
    play(c.draws);
    // The generator is shared by all the cases and its count runs on, so only the difference
    // belongs to this case.
    const long long before = random.drawCount();
    EXPECT_EQ(drawIndex(random, c.n), c.index);
    EXPECT_EQ(random.drawCount() - before, c.drawsTaken);
  }
}

// With j = 0 at each step, entry i is swapped with entry 0: 1 0 2 3 4 5, then 2 0 1 3 4 5, and so
// on to 5 0 1 2 3 4. Zero is never rejected, hence exactly five draws for six entries.
TEST_F(ScriptedDraws, ShuffleWithAllZeroDrawsRotatesRight) {
  play({});
  PlanRow row = {0, 1, 2, 3, 4, 5};
  const long long before = random.drawCount();
  shuffleRow(random, row);
  EXPECT_EQ(row, (PlanRow{5, 0, 1, 2, 3, 4}));
  EXPECT_EQ(random.drawCount() - before, 5);
}

TEST_F(ScriptedDraws, ShuffleDrawsForTwoToSixInOrder) {
  // Draws for n = 2, 3, 4, 5, 6: j = 1, 0, 3, 2, 5; every swap is visible in the result.
  play({1, 0, 3, 2, 5});
  PlanRow row = {0, 1, 2, 3, 4, 5};
  shuffleRow(random, row);
  // i=1 j=1: 0 1 2 3 4 5; i=2 j=0: 2 1 0 3 4 5; i=3 j=3: same; i=4 j=2: 2 1 4 3 0 5; i=5 j=5.
  EXPECT_EQ(row, (PlanRow{2, 1, 4, 3, 0, 5}));
}

TEST(Plan, InitialPlanHasThreeEqualPermutationRows) {
  RandomGenerator random(2024);
  // One generator serves all 200 plans, so its sequence runs on from plan to plan.
  for (int n = 0; n < 200; ++n) {
    const LayoutPlan plan = makeInitialPlan(random, kDesignMachines, kDesignPeriods);
    ASSERT_TRUE(hasPlanShape(plan, kDesignMachines, kDesignPeriods));
    ASSERT_TRUE(isPermutationPlan(plan));
    ASSERT_EQ(plan[0], plan[1]);
    ASSERT_EQ(plan[0], plan[2]);
  }
}

TEST(Plan, InitialPlanTakesItsSizesFromTheCall) {
  struct Case {
    int machines, periods;
  };
  for (const Case& c :
       {Case{kMinMachines, kMinPeriods}, Case{7, 4}, Case{kMaxMachines, kMaxPeriods}}) {
    SCOPED_TRACE(std::to_string(c.machines) + " machines, " + std::to_string(c.periods) +
                 " periods");
    RandomGenerator random(7);
    const LayoutPlan plan = makeInitialPlan(random, c.machines, c.periods);
    ASSERT_TRUE(hasPlanShape(plan, c.machines, c.periods));
    EXPECT_TRUE(isPermutationPlan(plan));
    // Shuffling each period separately would still give permutations; this comparison is what
    // catches it.
    for (const PlanRow& row : plan) EXPECT_EQ(row, plan[0]);
    // One draw for each entry after the first, and more only when a draw is rejected.
    EXPECT_GE(random.drawCount(), c.machines - 1);
  }
}

std::string listing(const LayoutPlan& plan) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  printPlanListing(stream, plan);
  // The buffer and size are only settled once the stream is flushed or closed, so the close must
  // precede the copy. The buffer then belongs to the caller, who frees it after copying.
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(Plan, ListingIsSixTabEndedNumbersPerPeriodThenAnEmptyLine) {
  EXPECT_EQ(listing(zeroPlan(kDesignMachines, kDesignPeriods)),
            "0\t0\t0\t0\t0\t0\t\n0\t0\t0\t0\t0\t0\t\n0\t0\t0\t0\t0\t0\t\n\n");
  const LayoutPlan plan = {PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{5, 4, 3, 2, 1, 0},
                           PlanRow{2, 0, 5, 1, 3, 4}};
  EXPECT_EQ(listing(plan), "0\t1\t2\t3\t4\t5\t\n5\t4\t3\t2\t1\t0\t\n2\t0\t5\t1\t3\t4\t\n\n");
}

TEST(Plan, PlacementMatrixOfARepeatedRow) {
  LayoutPlan plan = {PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{0, 0, 2, 0, 4, 4},
                     PlanRow{5, 4, 3, 2, 1, 0}};
  const PlacementMatrix x = buildPlacementMatrix(plan);
  ASSERT_EQ(x.size(), 3u);
  for (int s = 0; s < 3; ++s) {
    ASSERT_EQ(x[s].size(), 6u);
    for (int u = 0; u < 6; ++u) {
      int ones = 0;
      // Sums over the machines at one fixed location. A sum of 1, with the planned machine's entry
      // equal to 1, leaves nothing for the others.
      for (int i = 0; i < 6; ++i) ones += x[s][i][u];
      EXPECT_EQ(ones, 1) << "every location holds one machine";
      EXPECT_EQ(x[s][plan[s][u]][u], 1);
    }
  }
  // Indexed by period, machine, location: row 0 0 2 0 4 4 has machine 0 at locations 0, 1 and 3.
  // Machines 1, 3 and 5 are not in that row, so theirs stay all zero.
  EXPECT_EQ(x[1][0], (std::vector<int>{1, 1, 0, 1, 0, 0}));
  EXPECT_EQ(x[1][4], (std::vector<int>{0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(x[1][1], std::vector<int>(6, 0));
  EXPECT_EQ(x[1][3], std::vector<int>(6, 0));
  EXPECT_EQ(x[1][5], std::vector<int>(6, 0));
  EXPECT_EQ(x[2][5][0], 1);
  EXPECT_EQ(x[2][0][5], 1);
}

TEST(Plan, ShapeAndMachineNumberChecks) {
  struct Case {
    const char* name;
    LayoutPlan plan;
    // The three answers are independent: the shape ignores the values, while the other two ignore
    // the classic sizes. So 6 is refused in a row of six but accepted in a row of seven.
    bool classicShape, permutation, machineNumbersOnly;
  };
  const Case cases[] = {
      {"three permutations",
       {PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{5, 4, 3, 2, 1, 0}, PlanRow{1, 0, 2, 3, 5, 4}},
       true,
       true,
       true},
      {"all zeros", zeroPlan(kDesignMachines, kDesignPeriods), true, false, true},
      {"a machine number 6 of six machines",
       {PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{0, 1, 2, 3, 4, 6}, PlanRow{0, 1, 2, 3, 4, 5}},
       true,
       false,
       false},
      {"a negative machine number",
       {PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{0, 1, 2, 3, 4, -1}, PlanRow{0, 1, 2, 3, 4, 5}},
       true,
       false,
       false},
      // Permutations of their own length, but not the shape of a classic plan.
      {"two periods", {PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{5, 4, 3, 2, 1, 0}}, false, true, true},
      {"seven machines",
       {PlanRow{0, 1, 2, 3, 4, 5, 6}, PlanRow{6, 5, 4, 3, 2, 1, 0}, PlanRow{0, 1, 2, 3, 4, 6, 5}},
       false,
       true,
       true},
      {"one row shorter",
       {PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{0, 1, 2, 3, 4}, PlanRow{0, 1, 2, 3, 4, 5}},
       false,
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasPlanShape(c.plan, kDesignMachines, kDesignPeriods), c.classicShape);
    EXPECT_EQ(isPermutationPlan(c.plan), c.permutation);
    EXPECT_EQ(hasMachineNumbersOnly(c.plan), c.machineNumbersOnly);
  }
}

}  // namespace
