#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plan/plan.h"
#include "plan/random.h"

namespace {

// A scripted generator: yields the values of `script` in turn, then zeros.
std::vector<int> script;
size_t scriptAt = 0;
int scripted() { return scriptAt < script.size() ? script[scriptAt++] : 0; }

class ScriptedDraws : public ::testing::Test {
 protected:
  void SetUp() override { setRandomSource(scripted); }
  void TearDown() override { setRandomSource(nullptr); }
  void play(std::vector<int> values) {
    script = std::move(values);
    scriptAt = 0;
  }
};

TEST_F(ScriptedDraws, DrawIndexRejectsOnlyTheIncompleteTopBlock) {
  struct Case {
    int n;
    std::vector<int> draws;
    int index;
    int drawsTaken;
  };
  const Case cases[] = {
      {2, {32767}, 1, 1},                 // no value is rejected for 2
      {4, {32767}, 3, 1},                 // nor for 4
      {4, {32764}, 0, 1},
      {3, {32766, 32767, 7}, 1, 3},       // 32766 and 32767 are rejected for 3
      {3, {32765}, 32765 % 3, 1},
      {5, {32765, 32766, 32767, 9}, 4, 4},  // 32765..32767 for 5
      {5, {32764}, 32764 % 5, 1},
      {6, {32766, 32767, 11}, 5, 3},      // 32766 and 32767 for 6
      {6, {32765}, 32765 % 6, 1},
      {6, {0}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", first draw " + std::to_string(c.draws[0]));
    play(c.draws);
    const long long before = randomDrawCount();
    EXPECT_EQ(drawIndex(c.n), c.index);
    EXPECT_EQ(randomDrawCount() - before, c.drawsTaken);
  }
}

TEST_F(ScriptedDraws, ShuffleWithAllZeroDrawsRotatesRight) {
  play({});
  PlanRow row = {0, 1, 2, 3, 4, 5};
  const long long before = randomDrawCount();
  shuffleRow(row);
  EXPECT_EQ(row, (PlanRow{5, 0, 1, 2, 3, 4}));
  EXPECT_EQ(randomDrawCount() - before, 5);
}

TEST_F(ScriptedDraws, ShuffleDrawsForTwoToSixInOrder) {
  // Draws for n = 2, 3, 4, 5, 6: j = 1, 0, 3, 2, 5; every swap is visible in the result.
  play({1, 0, 3, 2, 5});
  PlanRow row = {0, 1, 2, 3, 4, 5};
  shuffleRow(row);
  // i=1 j=1: 0 1 2 3 4 5; i=2 j=0: 2 1 0 3 4 5; i=3 j=3: same; i=4 j=2: 2 1 4 3 0 5; i=5 j=5.
  EXPECT_EQ(row, (PlanRow{2, 1, 4, 3, 0, 5}));
}

TEST(Plan, InitialPlanHasThreeEqualPermutationRows) {
  seedRandom(2024);
  for (int n = 0; n < 200; ++n) {
    const LayoutPlan plan = makeInitialPlan();
    ASSERT_TRUE(isPermutationPlan(plan));
    ASSERT_EQ(plan[0], plan[1]);
    ASSERT_EQ(plan[0], plan[2]);
  }
}

std::string listing(const LayoutPlan& plan) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  printPlanListing(stream, plan);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(Plan, ListingIsSixTabEndedNumbersPerPeriodThenAnEmptyLine) {
  EXPECT_EQ(listing(zeroPlan()),
            "0\t0\t0\t0\t0\t0\t\n0\t0\t0\t0\t0\t0\t\n0\t0\t0\t0\t0\t0\t\n\n");
  const LayoutPlan plan = {PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{5, 4, 3, 2, 1, 0},
                           PlanRow{2, 0, 5, 1, 3, 4}};
  EXPECT_EQ(listing(plan),
            "0\t1\t2\t3\t4\t5\t\n5\t4\t3\t2\t1\t0\t\n2\t0\t5\t1\t3\t4\t\n\n");
}

TEST(Plan, PlacementMatrixOfARepeatedRow) {
  LayoutPlan plan = {PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{0, 0, 2, 0, 4, 4},
                     PlanRow{5, 4, 3, 2, 1, 0}};
  const PlacementMatrix x = buildPlacementMatrix(plan);
  for (int s = 0; s < kPeriods; ++s) {
    for (int u = 0; u < kMachines; ++u) {
      int ones = 0;
      for (int i = 0; i < kMachines; ++i) ones += x[s][i][u];
      EXPECT_EQ(ones, 1) << "every location holds one machine";
      EXPECT_EQ(x[s][plan[s][u]][u], 1);
    }
  }
  EXPECT_EQ(x[1][0], (std::array<int, 6>{1, 1, 0, 1, 0, 0}));
  EXPECT_EQ(x[1][4], (std::array<int, 6>{0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(x[1][1], (std::array<int, 6>{}));
  EXPECT_EQ(x[1][3], (std::array<int, 6>{}));
  EXPECT_EQ(x[1][5], (std::array<int, 6>{}));
  EXPECT_EQ(x[2][5][0], 1);
  EXPECT_EQ(x[2][0][5], 1);
}

TEST(Plan, PermutationCheck) {
  EXPECT_TRUE(isPermutationPlan({PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{5, 4, 3, 2, 1, 0},
                                 PlanRow{1, 0, 2, 3, 5, 4}}));
  EXPECT_FALSE(isPermutationPlan(zeroPlan()));
  EXPECT_FALSE(isPermutationPlan({PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{0, 1, 2, 3, 4, 6},
                                  PlanRow{0, 1, 2, 3, 4, 5}}));
}

}  // namespace
