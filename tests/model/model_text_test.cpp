/*
 * Checks the model texts for one period and for the whole plan against lines, line counts and
 * digests fixed in advance. Most tests take a labelled instance from the fixture, change it where
 * needed, build a ModelTexts from it and then split the produced text into lines, so that a wrong
 * index or loop order shows up as a wrong number at a known line. The order matters: the instance
 * must have its final values before its ModelTexts is made. Other tests cover the rearrangement
 * constant, several ModelTexts living side by side, and periods outside the range. The last test
 * leaves the labelled data and pins whole files of the bundled example by size and hash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_test_support.h"
#include "model/model_text.h"
#include "support/example_instance.h"

namespace {

// The index counts from 0 as splitLines numbers its elements, so it equals the number of line ends
// before that line.
struct ChosenLine {
  size_t index;
  const char* text;
};

// Compares only the chosen lines, so a shift is noticed where a listed line no longer matches. The
// ASSERT leaves this helper alone, not the calling test, which is why callers assert the total
// line count themselves first.
void expectLines(const std::vector<std::string>& lines, const std::vector<ChosenLine>& chosen) {
  for (const ChosenLine& line : chosen) {
    SCOPED_TRACE("line " + std::to_string(line.index));
    ASSERT_LT(line.index, lines.size());
    // The left side is a std::string, so this compares characters and not pointers.
    EXPECT_EQ(lines[line.index], line.text);
  }
}

// Each test starts from the labelled instance; one that changes it makes its ModelTexts after
// the change, as the texts are those of an instance that stays unchanged.
class ModelText : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so a change made to this member never
  // reaches another test.
  Instance instance = labelledInstance();
};

TEST_F(ModelText, LineCountsAndTheClosingEnd) {
  // periodLineEnds is expected of each of the three periods alike, since the row counts depend on
  // sizes and on zero distances, not on the period.
  struct Case {
    const char* name;
    int zeroDistanceU, zeroDistanceV;  // -1: none
    LayoutPlan plan;
    size_t periodLineEnds, planLineEnds;
  };
  // Each row is a permutation, so any two different locations hold different machines and all 30
  // ordered location pairs give an objective line.
  const LayoutPlan shuffled = planOf({3, 1, 5, 0, 2, 4}, {2, 4, 0, 5, 3, 1}, {5, 4, 3, 2, 1, 0});
  // The text has no line end after END, so 15252 line ends mean 15253 lines. With one zero
  // distance a period loses one line (15251) and the whole plan loses one for each of its 3
  // periods (45750 - 3 = 45747).
  const Case cases[] = {
      {"identity rows", -1, -1, planOf(kIdentityRow, kIdentityRow, kIdentityRow), 15252, 45750},
      {"three different permutations", -1, -1, shuffled, 15252, 45750},
      // One location pair at distance 0 drops one flow line per period.
      {"distance(2,3) = 0", 2, 3, shuffled, 15251, 45747},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts again from the labels, because the zero distance of an earlier case would otherwise
    // stay in the member.
    instance = labelledInstance();
    if (c.zeroDistanceU >= 0) instance.distance[c.zeroDistanceU][c.zeroDistanceV] = 0;
    ModelTexts texts(instance);
    for (int s = 0; s < instance.periods; ++s) {
      SCOPED_TRACE("period " + std::to_string(s));
      const std::string text = periodModelText(texts, c.plan, s);
      // Built straight from the instance, without the ModelTexts, so it is an independent
      // reference for the tail of the full text.
      const std::string constraints = periodConstraintText(instance, s);
      // Guards the unsigned subtraction in the next check, which would wrap around if the model
      // were shorter than its constraints.
      ASSERT_GT(text.size(), constraints.size());
      EXPECT_EQ(text.compare(text.size() - constraints.size(), constraints.size(), constraints), 0);
      // The other rows do not enter the period-s model.
      LayoutPlan otherRows = c.plan;
      // Adding 1 and 2 modulo the 3 periods reaches exactly the two rows other than s: for s = 2
      // these are rows 0 and 1. The second replacement is not even a permutation, and the period-s
      // text must still be identical.
      otherRows[(s + 1) % instance.periods] = PlanRow{5, 4, 3, 2, 1, 0};
      otherRows[(s + 2) % instance.periods] = PlanRow{1, 1, 1, 1, 1, 1};
      EXPECT_EQ(periodModelText(texts, otherRows, s), text);
      EXPECT_EQ(lineEnds(text), c.periodLineEnds);
      ASSERT_GE(text.size(), 4u);
      // The leading line end proves that END stands on a line of its own and that nothing follows
      // it.
      EXPECT_EQ(text.substr(text.size() - 4), "\nEND");
    }
    const std::string text = planModelText(texts, c.plan);
    EXPECT_EQ(lineEnds(text), c.planLineEnds);
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 4), "\nEND");
  }
}

// One line at the start (and some inside or at the end) of every block of the period-1 model,
// with the loop orders shown by the lines that follow a block's first one.
TEST_F(ModelText, PeriodModelLinesOfEveryBlock) {
  // The instance keeps its labels here, so each number below can be worked out from the formulas
  // of labelledInstance.
  ModelTexts texts(instance);
  const LayoutPlan plan = planOf(kIdentityRow, kIdentityRow, kIdentityRow);
  // Period 1 is used so that the period is visible in the numbers: transfers start with 2 (210 for
  // products 1 to 0) and demands end in 1 (11 for product 0).
  const std::vector<std::string> lines = splitLines(periodModelText(texts, plan, 1));
  ASSERT_EQ(lines.size(), 15253u);
  // Positions follow from block sizes with 6 machines and 6 products. The capability bounds take
  // 36 * 2 = 72 lines, 74 to 145; the pair rows take 30 product pairs * 36 machine pairs * 2 lines
  // = 2160, 146 to 2305. A line added to one block moves every later index by one. The workload
  // bound 216 is the sum of the period-1 demands, 11 + 21 + 31 + 41 + 51 + 61.
  expectLines(lines,
              {
                  {0, "MINIMIZE"},
                  {1, "+12F(0,1)"},
                  {2, "+13F(0,2)"},
                  {30, "+65F(5,4)"},
                  {31, "SUBJECT TO"},
                  // every product served; machine 0 cannot serve product 0 and keeps its 0 term
                  {32, "+0Y(0,0)"},
                  {33, "+1Y(1,0)"},
                  {37, "+1Y(5,0)"},
                  {38, ">=1"},
                  {39, "+1Y(0,1)"},
                  // capability bounds, product outer
                  {74, "Y(0,0)"},
                  {75, "<=0"},
                  {76, "Y(1,0)"},
                  {77, "<=1"},
                  {86, "Y(0,1)"},
                  // transfer needs the pair: r outermost, then q, then i, then k
                  {146, "W(0,0,1,0) - 210Z(0,0,1,0)"},
                  {147, "<=0"},
                  {148, "W(0,1,1,0) - 210Z(0,1,1,0)"},
                  {218, "W(0,0,2,0) - 220Z(0,0,2,0)"},
                  {506, "W(0,0,0,1) - 201Z(0,0,0,1)"},
                  {2304, "W(5,5,4,5) - 245Z(5,5,4,5)"},
                  {2305, "<=0"},
                  {2306, "Z(0,0,1,0) - Y(0,1)"},
                  {2307, "<=0"},
                  {4466, "Z(0,0,1,0) - Y(0,0)"},
                  {4468, "Z(0,1,1,0) - Y(1,0)"},
                  {6626, "Y(0,1) + Y(0,0) - Z(0,0,1,0)"},
                  {6627, "<=1"},
                  {6628, "Y(0,1) + Y(1,0) - Z(0,1,1,0)"},
                  // all transfer routed: one row of 1080 terms
                  {8786, "+W(0,0,0,1)"},
                  {8787, "+W(0,0,0,2)"},
                  {9865, "+W(5,5,5,4)"},
                  {9866, "=6825"},
                  // flow definitions, i = k included
                  {9867, "F(0,0)"},
                  {9868, "-W(0,0,0,1)"},
                  {9897, "-W(0,0,5,4)"},
                  {9898, "=0"},
                  {9899, "F(0,1)"},
                  {11018, "=0"},
                  // each product pair routed in full
                  {11019, "+W(0,0,0,1)"},
                  {11020, "+W(0,1,0,1)"},
                  {11054, "+W(5,5,0,1)"},
                  {11055, "=201"},
                  {11056, "+W(0,0,0,2)"},
                  {12128, "=254"},
                  {12129, "+H(0)"},
                  {12134, "+H(5)"},
                  {12135, ">=216"},
                  {12136, "US(0) -Y(0,0)"},
                  {12137, ">=0"},
                  {12138, "US(0) -Y(0,1)"},
                  {12208, "H(0)"},
                  {12209, "-11Y(0,0)"},
                  {12214, "-61Y(0,5)"},
                  {12215, ">=0"},
                  {12256, "H(0) -200US(0)"},
                  {12257, "<=0"},
                  {12266, "H(5) -205US(5)"},
                  // a lower capacity of 0 is written as 0
                  {12268, "H(0) -0US(0)"},
                  {12269, ">=0"},
                  {12278, "H(5) -5US(5)"},
                  {12280, "ZZ(0,0) - 2147483647Y(0,0)"},
                  {12281, "<=0"},
                  {12352, "ZZ(0,0) - H(0)"},
                  {12353, "<=0"},
                  {12424, "ZZ(0,0) - H(0) - 2147483647Y(0,0)"},
                  {12425, ">=-2147483647"},
                  {12496, "+ZZ(0,0)"},
                  {12501, "+ZZ(5,0)"},
                  {12502, ">=11"},
                  {12537, ">=61"},
                  {12538, "BINARIES"},
                  {12539, "Y(0,0)"},
                  {12540, "Y(0,1)"},
                  {12575, "US(0)"},
                  {12581, "Z(0,0,0,0)"},
                  {12582, "Z(0,0,0,1)"},
                  {13876, "Z(5,5,5,5)"},
                  {13877, "GENERALS"},
                  {13878, "F(0,0)"},
                  {13914, "H(0)"},
                  {13920, "ZZ(0,0)"},
                  {13956, "W(0,0,0,0)"},
                  {15251, "W(5,5,5,5)"},
                  {15252, "END"},
              });
}

TEST_F(ModelText, PlanModelLinesOfEveryBlock) {
  // The variables here carry the period as their last index, which the one-period model leaves
  // out.
  ModelTexts texts(instance);
  const LayoutPlan plan = planOf(kIdentityRow, kIdentityRow, kIdentityRow);
  const std::vector<std::string> lines = splitLines(planModelText(texts, plan));
  ASSERT_EQ(lines.size(), 45751u);
  expectLines(lines, {
                         {0, "MINIMIZE"},
                         {1, "+12F(0,1,0)"},
                         {2, "+12F(0,1,1)"},
                         {3, "+12F(0,1,2)"},
                         {4, "+13F(0,2,0)"},
                         {90, "+65F(5,4,2)"},
                         // equal rows: a constant of 0, still written, then the empty line
                         {91, "+0"},
                         {92, ""},
                         {93, "SUBJECT TO"},
                         {94, "+0Y(0,0,0)"},
                         {100, ">=1"},
                         {136, "+0Y(0,0,1)"},
                         {220, "Y(0,0,0)"},
                         {221, "<=0"},
                         {292, "Y(0,0,1)"},
                         // each block for period 0, then 1, then 2, before the next block
                         {436, "W(0,0,1,0,0) - 110Z(0,0,1,0,0)"},
                         {437, "<=0"},
                         {438, "W(0,1,1,0,0) - 110Z(0,1,1,0,0)"},
                         {2596, "W(0,0,1,0,1) - 210Z(0,0,1,0,1)"},
                         {6916, "Z(0,0,1,0,0) - Y(0,1,0)"},
                         {13396, "Z(0,0,1,0,0) - Y(0,0,0)"},
                         {13398, "Z(0,1,1,0,0) - Y(1,0,0)"},
                         {19876, "Y(0,1,0) + Y(0,0,0) - Z(0,0,1,0,0)"},
                         {19877, "<=1"},
                         {26356, "+W(0,0,0,1,0)"},
                         {27436, "=3825"},
                         {27437, "+W(0,0,0,1,1)"},
                         {28517, "=6825"},
                         {29598, "=9825"},
                         {29599, "F(0,0,0)"},
                         {29600, "-W(0,0,0,1,0)"},
                         {29630, "=0"},
                         {30751, "F(0,0,1)"},
                         {33055, "+W(0,0,0,1,0)"},
                         {33091, "=101"},
                         {34164, "=154"},
                         {34165, "+W(0,0,0,1,1)"},
                         {36385, "+H(0,0)"},
                         {36391, ">=210"},
                         {36392, "+H(0,1)"},
                         {36398, ">=216"},
                         {36405, ">=222"},
                         {36406, "US(0,0) -Y(0,0,0)"},
                         {36407, ">=0"},
                         {36622, "H(0,0)"},
                         {36623, "-10Y(0,0,0)"},
                         {36629, ">=0"},
                         {36766, "H(0,0) -200US(0,0)"},
                         {36767, "<=0"},
                         {36802, "H(0,0) -0US(0,0)"},
                         {36803, ">=0"},
                         {36838, "ZZ(0,0,0) - 2147483647Y(0,0,0)"},
                         {37054, "ZZ(0,0,0) - H(0,0)"},
                         {37270, "ZZ(0,0,0) - H(0,0) - 2147483647Y(0,0,0)"},
                         {37271, ">=-2147483647"},
                         {37486, "+ZZ(0,0,0)"},
                         {37492, ">=10"},
                         {37611, ">=62"},
                         {37612, "BINARIES"},
                         {37613, "Y(0,0,0)"},
                         {37649, "Y(0,0,1)"},
                         {37721, "US(0,0)"},
                         {37727, "US(0,1)"},
                         {37739, "Z(0,0,0,0,0)"},
                         {39035, "Z(0,0,0,0,1)"},
                         {41626, "Z(5,5,5,5,2)"},
                         {41627, "GENERALS"},
                         {41628, "F(0,0,0)"},
                         {41736, "H(0,0)"},
                         {41754, "ZZ(0,0,0)"},
                         {41862, "W(0,0,0,0,0)"},
                         {45749, "W(5,5,5,5,2)"},
                         {45750, "END"},
                     });
}

TEST_F(ModelText, ObjectiveLinesFollowThePlacement) {
  // The row is the placement for period 1, indexed by location and holding machines; the F names
  // carry machines while the coefficient comes from the two locations.
  struct Case {
    const char* name;
    PlanRow row;
    bool zeroDistances;
    std::vector<std::string> objective;  // the lines between "MINIMIZE" and "SUBJECT TO"
  };
  // In the permutation case machine 0 stands on location 2 and machine 1 on location 3, so F(0,1)
  // gets distance[2][3] = 34. With machine 0 on locations 0 and 1, F(0,2) is written twice, once
  // with 13 and once with 23; the pairs between those two locations would be F(0,0) and are left
  // out, which leaves 28 lines.
  const Case cases[] = {
      {"identity: every ordered pair in order, distance as coefficient",
       kIdentityRow,
       false,
       {"+12F(0,1)", "+13F(0,2)", "+14F(0,3)", "+15F(0,4)", "+16F(0,5)", "+21F(1,0)",
        "+23F(1,2)", "+24F(1,3)", "+25F(1,4)", "+26F(1,5)", "+31F(2,0)", "+32F(2,1)",
        "+34F(2,3)", "+35F(2,4)", "+36F(2,5)", "+41F(3,0)", "+42F(3,1)", "+43F(3,2)",
        "+45F(3,4)", "+46F(3,5)", "+51F(4,0)", "+52F(4,1)", "+53F(4,2)", "+54F(4,3)",
        "+56F(4,5)", "+61F(5,0)", "+62F(5,1)", "+63F(5,2)", "+64F(5,3)", "+65F(5,4)"}},
      {"a permutation: machine pair order, coefficient from the locations",
       {5, 3, 0, 1, 2, 4},
       false,
       {"+34F(0,1)", "+35F(0,2)", "+32F(0,3)", "+36F(0,4)", "+31F(0,5)", "+43F(1,0)",
        "+45F(1,2)", "+42F(1,3)", "+46F(1,4)", "+41F(1,5)", "+53F(2,0)", "+54F(2,1)",
        "+52F(2,3)", "+56F(2,4)", "+51F(2,5)", "+23F(3,0)", "+24F(3,1)", "+25F(3,2)",
        "+26F(3,4)", "+21F(3,5)", "+63F(4,0)", "+64F(4,1)", "+65F(4,2)", "+62F(4,3)",
        "+61F(4,5)", "+13F(5,0)", "+14F(5,1)", "+15F(5,2)", "+12F(5,3)", "+16F(5,4)"}},
      {"machine 0 on two locations, machine 1 missing",
       {0, 0, 2, 3, 4, 5},
       false,
       {"+13F(0,2)", "+23F(0,2)", "+14F(0,3)", "+24F(0,3)", "+15F(0,4)", "+25F(0,4)", "+16F(0,5)",
        "+26F(0,5)", "+31F(2,0)", "+32F(2,0)", "+34F(2,3)", "+35F(2,4)", "+36F(2,5)", "+41F(3,0)",
        "+42F(3,0)", "+43F(3,2)", "+45F(3,4)", "+46F(3,5)", "+51F(4,0)", "+52F(4,0)", "+53F(4,2)",
        "+54F(4,3)", "+56F(4,5)", "+61F(5,0)", "+62F(5,0)", "+63F(5,2)", "+64F(5,3)", "+65F(5,4)"}},
      {"one machine everywhere: no pair of different machines", {3, 3, 3, 3, 3, 3}, false, {}},
      {"all distances 0", kIdentityRow, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the zeroed distances of a previous case before this case makes its own change.
    instance = labelledInstance();
    if (c.zeroDistances)
      for (std::vector<int32_t>& row : instance.distance) std::fill(row.begin(), row.end(), 0);
    // Made inside the loop, after the distances are final, because its texts belong to the
    // instance as it is at this point.
    ModelTexts texts(instance);
    // The tested row sits in the middle and the period asked for is 1, so reading a neighbouring
    // row would give the identity objective.
    const LayoutPlan plan = planOf(kIdentityRow, c.row, kIdentityRow);
    const std::vector<std::string> lines = splitLines(periodModelText(texts, plan, 1));
    std::vector<std::string> expected = {"MINIMIZE"};
    expected.insert(expected.end(), c.objective.begin(), c.objective.end());
    expected.push_back("SUBJECT TO");
    // Keeps the end iterator of the next comparison inside the vector.
    ASSERT_GE(lines.size(), expected.size());
    // Including SUBJECT TO in the comparison catches surplus objective lines as well as missing
    // ones.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    // The rest of the file does not depend on the plan.
    EXPECT_EQ(lineEnds(periodModelText(texts, plan, 1)), expected.size() - 1 + 15221);
  }
}

TEST_F(ModelText, PlanObjectiveOrdersByLocationThenPeriod) {
  // Period 1 swaps the machines on locations 0 and 1, and period 2 keeps that swap and adds one on
  // locations 4 and 5, so the same machine pair sits on different location pairs over time.
  const LayoutPlan plan = planOf({0, 1, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5}, {1, 0, 2, 3, 5, 4});
  ModelTexts texts(instance);
  const std::vector<std::string> lines = splitLines(planModelText(texts, plan));
  // Machine pair (0, 5) comes after the 4 pairs (0, 1) to (0, 4), 3 lines each. Machine 0
  // stands on locations 0, 1, 1 and machine 5 on 5, 5, 4: location pairs (0,5), (1,4), (1,5).
  ASSERT_GT(lines.size(), 16u);
  // The period indices 0, 2, 1 show that the location pair is sorted before the period; a loop
  // with the period outside would write 0, 1, 2.
  EXPECT_EQ(lines[13], "+16F(0,5,0)");
  EXPECT_EQ(lines[14], "+25F(0,5,2)");
  EXPECT_EQ(lines[15], "+26F(0,5,1)");
  // Machines 1 and 0 stand on locations (1,0), (0,1), (0,1): periods 1 and 2 come first.
  EXPECT_EQ(lines[16], "+12F(1,0,1)");
  // Both periods have machine 1 on location 0 and machine 0 on location 1, so the tie is settled
  // by the period, lower first.
  EXPECT_EQ(lines[17], "+12F(1,0,2)");
  EXPECT_EQ(lines[18], "+21F(1,0,0)");
  // Locations 0 and 1 change from period 0 to 1, locations 4 and 5 from period 1 to 2.
  EXPECT_EQ(rearrangementConstant(instance, plan), 1 + 2 + 16 + 32);
  // No distance is 0 and each row is a permutation, so all 90 objective lines are present and the
  // constant directly follows them.
  EXPECT_EQ(lines[91], "+51");
  EXPECT_EQ(lines[92], "");
  EXPECT_EQ(lines[93], "SUBJECT TO");
}

TEST_F(ModelText, AllZeroDistancesLeaveOnlyTheConstant) {
  for (std::vector<int32_t>& row : instance.distance) std::fill(row.begin(), row.end(), 0);
  ModelTexts texts(instance);
  const LayoutPlan plan = planOf(kIdentityRow, {1, 0, 2, 3, 4, 5}, kIdentityRow);
  const std::vector<std::string> lines = splitLines(planModelText(texts, plan));
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[0], "MINIMIZE");
  EXPECT_EQ(lines[1], "+6");  // locations 0 and 1 change twice: 2 * (1 + 2)
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "SUBJECT TO");
}

TEST_F(ModelText, RearrangementConstantComparesConsecutivePeriodsOnly) {
  // The costs are powers of two by location, so the expected sum tells exactly which locations
  // were counted: 45 = 32 + 8 + 4 + 1 can only mean locations 5, 3, 2 and 0 once each.
  struct Case {
    const char* name;
    LayoutPlan plan;
    int constant;
  };
  // Differs from the identity row at all six locations, so one change costs 1 + 2 + 4 + 8 + 16 +
  // 32 = 63 and going there and back costs 126.
  const PlanRow rotated = {1, 2, 3, 4, 5, 0};
  const Case cases[] = {
      {"three equal rows", planOf(rotated, rotated, rotated), 0},
      {"every location changes once", planOf(kIdentityRow, rotated, rotated), 63},
      {"back to period 0's layout: period 2 is not compared with 0",
       planOf(kIdentityRow, rotated, kIdentityRow), 126},
      {"a swap of locations 2 and 5, then of 0 and 3",
       planOf(kIdentityRow, {0, 1, 5, 3, 4, 2}, {3, 1, 5, 0, 4, 2}), 4 + 32 + 1 + 8},
      {"repeated machines: locations whose machine differs",
       planOf({0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}), 4 + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the instance directly, so no ModelTexts is needed for the constant.
    EXPECT_EQ(rearrangementConstant(instance, c.plan), c.constant);
  }
}

TEST_F(ModelText, ZeroCoefficientsStayInTheirRows) {
  // These three zeros touch period 1: the transfer from product 1 to 0 (was 210), the demand for
  // product 2 (was 31) and the upper capacity of machine 4, which has no period and so is 0 in all
  // of them.
  instance.transfer[1][1][0] = 0;
  instance.demand[2][1] = 0;
  instance.capacityMax[4] = 0;
  ModelTexts texts(instance);
  const LayoutPlan plan = planOf(kIdentityRow, kIdentityRow, kIdentityRow);
  const std::vector<std::string> lines = splitLines(periodModelText(texts, plan, 1));
  // The same count as with nonzero values: a zero transfer, demand or capacity removes no row,
  // unlike a zero distance in the objective.
  ASSERT_EQ(lines.size(), 15253u);
  // Each block is found by its first line; the capability bounds take 2 lines per machine and
  // product, so the transfer rows follow 72 lines after their start.
  const size_t capabilityBounds = findLine(lines, "Y(0,0)");
  const size_t flowDefinitions = findLine(lines, "F(0,0)");
  // The search starts at the flow definitions because the row totalling all transfer begins with
  // the same line further up. Inside the flow definitions the W terms have a minus sign and cannot
  // match.
  const size_t routedInFull = findLine(lines, "+W(0,0,0,1)", flowDefinitions);
  const size_t totalWorkload = findLine(lines, "+H(0)");
  // The workload row writes this variable with a plus sign, so the first bare H(0) is the start of
  // machine 0's demand row, well before the list under GENERALS.
  const size_t coveredDemand = findLine(lines, "H(0)");
  const size_t upperCapacity = findLine(lines, "H(0) -200US(0)");
  const size_t demandMet = findLine(lines, "+ZZ(0,0)");
  // The totals drop by exactly the removed values: 6825 - 210 = 6615 and 216 - 31 = 185. Offsets
  // count from a block's first line: machine 0's demand row starts with H(0), so the term of
  // product 2 is 3 lines further, and each product's ZZ row takes 6 terms and a closing line, 7 in
  // all.
  expectLines(lines,
              {
                  {capabilityBounds + 72, "W(0,0,1,0) - 0Z(0,0,1,0)"},
                  // the total of all transfer closes the row before the flow definitions
                  {flowDefinitions - 1, "=6615"},
                  // pair (1, 0) is the sixth product pair: its row ends 6 rows of 37 lines in
                  {routedInFull + 6 * 37 - 1, "=0"},
                  {totalWorkload + 6, ">=185"},
                  {coveredDemand + 3, "-0Y(0,2)"},
                  {upperCapacity + 2 * 4, "H(4) -0US(4)"},
                  // product 2's row: its sixth term, then the closing line
                  {demandMet + 2 * 7 + 5, "+ZZ(5,2)"},
                  {demandMet + 3 * 7 - 1, ">=0"},
              });
  const std::vector<std::string> whole = splitLines(planModelText(texts, plan));
  ASSERT_EQ(whole.size(), 45751u);
  // Every block holds its rows for period 0, then 1, then 2.
  const size_t pairRows = findLine(whole, "W(0,0,1,0,0) - 110Z(0,0,1,0,0)");
  const size_t upperCapacities = findLine(whole, "H(0,0) -200US(0,0)");
  // The total row of period 1 ends just before the one of period 2 begins, hence the step back by
  // one. Capacity rows run over 6 machines per period, so row 4 is machine 4 in period 0 and row
  // 10 is machine 4 in period 1.
  expectLines(whole, {
                         {pairRows + 2 * 1080, "W(0,0,1,0,1) - 0Z(0,0,1,0,1)"},
                         {findLine(whole, "+W(0,0,0,1,2)") - 1, "=6615"},
                         {upperCapacities + 2 * 4, "H(4,0) -0US(4,0)"},
                         {upperCapacities + 2 * 10, "H(4,1) -0US(4,1)"},
                     });
}

// The texts one ModelTexts keeps are those of its own instance, built afresh or not, and the
// texts of other instances alive at the same time do not mix with them.
TEST_F(ModelText, KeptTextsAreThoseOfTheirOwnInstance) {
  const LayoutPlan plan = planOf(kIdentityRow, {2, 0, 1, 3, 5, 4}, {5, 4, 3, 2, 1, 0});
  // A reference to the fixture's instance, not a copy; it must stay unchanged from here on, since
  // firstTexts is used again at the end.
  const Instance& first = instance;
  ModelTexts firstTexts(first);
  // Taken before any other ModelTexts exists, to be compared with the same requests after the
  // others have been used.
  const std::string firstPeriod = periodModelText(firstTexts, plan, 2);
  const std::string firstWhole = planModelText(firstTexts, plan);

  // A separate copy, changed before its own ModelTexts is made; the instances are declared ahead
  // of their texts and therefore outlive them.
  Instance second = first;
  second.capacityMax[3] = 999;
  second.transfer[2][4][1] = 7777;
  second.distance[0][4] = 88;
  // The instance that labelledInstance starts from, before any label is written into it.
  const Instance allZero = makeDesignInstance();
  ModelTexts secondTexts(second);
  ModelTexts allZeroTexts(allZero);
  // Holds a reference, so each step works on the very objects declared above, with whatever texts
  // they already keep.
  struct Step {
    const char* name;
    ModelTexts& texts;
  };
  // firstTexts comes after secondTexts so that texts left over from another instance would show
  // when the first one is asked again.
  const Step steps[] = {{"a changed instance", secondTexts},
                        {"the first one again", firstTexts},
                        {"an all-zero instance", allZeroTexts}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const Instance& data = step.texts.instance();
    for (int s = 0; s < data.periods; ++s) {
      SCOPED_TRACE("period " + std::to_string(s));
      // Compares the kept text with one built directly from the same instance, then checks that
      // the full model ends in it too.
      EXPECT_EQ(step.texts.periodConstraints(s), periodConstraintText(data, s));
      const std::string text = periodModelText(step.texts, plan, s);
      const std::string fresh = periodConstraintText(data, s);
      ASSERT_GE(text.size(), fresh.size());
      EXPECT_EQ(text.substr(text.size() - fresh.size()), fresh);
    }
    EXPECT_EQ(step.texts.planConstraints(), planConstraintText(data));
  }

  // Period 2 is the one whose transfer was changed. The line ends around each searched text make
  // it match a whole line and not part of a longer one.
  const std::string secondPeriod = periodModelText(secondTexts, plan, 2);
  EXPECT_NE(secondPeriod.find("\nH(3) -999US(3)\n"), std::string::npos);
  EXPECT_NE(secondPeriod.find("\n=7777\n"), std::string::npos);
  // The capacity has no period index, so the new value must also show in period 1 of the whole
  // plan.
  EXPECT_NE(planModelText(secondTexts, plan).find("\nH(3,1) -999US(3,1)\n"), std::string::npos);
  // Byte-for-byte the same as before the other objects were built and used.
  EXPECT_EQ(periodModelText(firstTexts, plan, 2), firstPeriod);
  EXPECT_EQ(planModelText(firstTexts, plan), firstWhole);
}

TEST_F(ModelText, NegativeAndExtremeNumbersAreWrittenInDecimal) {
  // Written as a subtraction because 2147483648 does not fit an int, so the smallest int has no
  // direct literal. The three replacements add up to -6, which leaves the period-0 total at 3825 -
  // 306 - 6 = 3513, within int range.
  instance.transfer[0][0][1] = -2147483647 - 1;
  instance.transfer[0][0][2] = 2147483647;
  instance.transfer[0][0][3] = -5;
  // Negative but not 0, so its flow line stays in the objective.
  instance.distance[0][1] = -9;
  ModelTexts texts(instance);
  const LayoutPlan plan = planOf(kIdentityRow, kIdentityRow, kIdentityRow);
  const std::vector<std::string> lines = splitLines(periodModelText(texts, plan, 0));
  ASSERT_EQ(lines.size(), 15253u);
  // The pair rows of product pair (0, 1) follow the five pairs (q, 0), 36 rows of 2 lines each.
  const size_t pairRows = findLine(lines, "W(0,0,1,0) - 110Z(0,0,1,0)");
  // The rows of the first product pairs (0, 1), (0, 2), (0, 3), 37 lines each.
  const size_t routedInFull = findLine(lines, "+W(0,0,0,1)", findLine(lines, "F(0,0)"));
  // The sign in front of a term is fixed text and the number brings its own, which gives "+-9" and
  // "- -2147483648". In the rows routed in full the closing line is the 37th, 36 after the first
  // term.
  expectLines(lines, {
                         {1, "+-9F(0,1)"},
                         {pairRows + 5 * 72, "W(0,0,0,1) - -2147483648Z(0,0,0,1)"},
                         {routedInFull + 36, "=-2147483648"},
                         {routedInFull + 37 + 36, "=2147483647"},
                         {routedInFull + 2 * 37 + 36, "=-5"},
                     });
}

TEST_F(ModelText, PeriodOutsideTheRangeGivesNoText) {
  const LayoutPlan plan = planOf(kIdentityRow, kIdentityRow, kIdentityRow);
  ModelTexts texts(instance);
  // Valid periods are 0 to 2, so 3 is the first one past the end and -1 the last one before the
  // start; both give an empty string, not an error.
  EXPECT_EQ(periodModelText(texts, plan, 3), "");
  EXPECT_EQ(periodModelText(texts, plan, -1), "");
  EXPECT_EQ(texts.periodConstraints(3), "");
  EXPECT_EQ(periodConstraintText(instance, 3), "");
}

}  // namespace

namespace {

// Unsigned arithmetic wraps modulo 2^64, which the hash relies on. Reading each char as unsigned
// keeps bytes above 127 from being sign-extended before the XOR, and XOR before multiplication is
// what makes this FNV-1a and not FNV-1.
uint64_t fnv1a(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

// Whole files for the bundled example data, pinned by length and FNV-1a digest; any change to
// any byte of the models shows here. The table comes from scripts/model_digests.py, which
// writes the same files straight from the line formats, independently of this program, and
// prints these rows (with --write FOLDER it leaves the files for a byte-by-byte comparison).
TEST(ModelTextOfTheExample, WholeFilesAreUnchanged) {
  BundledExample& example = bundledExample();
  // Stops here if the example data could not be read, so a read failure is not reported as a
  // changed model.
  ASSERT_EQ(example.status, ReadStatus::ok);
  // The sizes and digests below hold for this plan and the bundled data together; changing either
  // means producing the table again.
  const LayoutPlan& plan = kModelDigestPlan;
  struct Case {
    int period;  // -1: the whole-plan model
    size_t size;
    uint64_t digest;
  };
  const Case cases[] = {
      {0, 194236, 0x2560fa603f15bc57ull},
      {1, 194310, 0xac7ea7c21f380591ull},
      {2, 194290, 0xcad6f50df9e716c6ull},
      {-1, 680208, 0x0acd27b34c2f5e3dull},
  };
  // A negative period selects the whole-plan writer, so -1 is never passed on as a period.
  for (const Case& c : cases) {
    SCOPED_TRACE("period " + std::to_string(c.period));
    const std::string text = c.period < 0 ? planModelText(example.texts, plan)
                                          : periodModelText(example.texts, plan, c.period);
    // Both checks are EXPECTs, so both results are reported: a different size means text was added
    // or lost, while an equal size with another digest means bytes changed in place.
    EXPECT_EQ(text.size(), c.size);
    EXPECT_EQ(fnv1a(text), c.digest);
  }
}

}  // namespace
