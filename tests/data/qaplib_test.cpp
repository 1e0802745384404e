/*
 * Checks the reading of QAPLIB problem and solution texts, the cost of a permutation, and the
 * conversion of both into the program's own instance and plan row. One small problem, parsed
 * afresh by a helper, serves most tests; its matrices differ and neither is symmetric, so swapped
 * matrices or a permutation read the wrong way show up in the numbers. Malformed texts are checked
 * by their exact message, line number included.
 */
#include "data/qaplib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/instance_text.h"

namespace {

// A small asymmetric problem, its costs worked out by hand: the permutation (1, 2, 0) costs
// 2x8 + 3x2 + 1x9 + 4x3 + 5x1 x 7 + 6x1 = 84, its inverse (2, 0, 1) costs 114.
const char* const kSmall =
    "3\n"
    "0 2 3\n1 0 4\n5 6 0\n"
    "\n"
    "0 7 1\n2 0 8\n3 9 0\n";

// Uses EXPECT, not ASSERT, because an ASSERT returns without a value and so cannot stand in a
// function that returns one. After a failed parse the caller still gets a problem.
QaplibProblem small() {
  QaplibProblem problem;
  std::string error;
  EXPECT_TRUE(parseQaplibProblem(kSmall, "small.dat", problem, error)) << error;
  return problem;
}

TEST(Qaplib, ReadsTheMatricesAndCostsAPermutationAsQaplibDoes) {
  const QaplibProblem problem = small();
  // Must stop the test on a mismatch: the costs below index the matrices by the permutation's
  // entries 0 to 2.
  ASSERT_EQ(problem.size, 3);
  EXPECT_EQ(problem.first, (IntMatrix{{0, 2, 3}, {1, 0, 4}, {5, 6, 0}}));
  EXPECT_EQ(problem.second, (IntMatrix{{0, 7, 1}, {2, 0, 8}, {3, 9, 0}}));
  // Entry (i, j) of the first matrix is multiplied by entry (p[i], p[j]) of the second: for p =
  // (1, 2, 0), first[0][1] = 2 meets second[1][2] = 8.
  EXPECT_EQ(qaplibCost(problem, {1, 2, 0}), 84);
  EXPECT_EQ(qaplibCost(problem, {2, 0, 1}), 114);
}

TEST(Qaplib, TheInstanceIsOnePeriodOfOneMachinePerProductThatReadsBack) {
  const Instance data = qaplibInstance(small());
  EXPECT_EQ(data.machines, 3);
  EXPECT_EQ(data.products, 3);
  EXPECT_EQ(data.periods, 1);
  // The first matrix becomes the flow and the second the distances. With machine i alone able to
  // make product i, a flow between products is also the flow between their machines.
  EXPECT_EQ(data.transfer[0], small().first);
  EXPECT_EQ(data.distance, small().second);
  EXPECT_EQ(data.capable, (IntMatrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(data.demand, (IntMatrix{{1}, {1}, {1}}));
  EXPECT_EQ(data.capacityMax, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(data.capacityMin, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(data.rearrangementCost, (std::vector<int32_t>{0, 0, 0}));
  Instance readBack;
  std::string error;
  ASSERT_TRUE(parseInstance(instanceText(data), "small.txt", readBack, error)) << error;
  EXPECT_EQ(readBack, data);
}

TEST(Qaplib, ASolutionBecomesTheMachineAtEachLocationReadEitherWay) {
  QaplibSolution solution;
  std::string error;
  ASSERT_TRUE(parseQaplibSolution("3\n84\n2,3,1\n", "small.sln", 3, solution, error)) << error;
  EXPECT_EQ(solution.cost, 84);
  // The file counts locations from 1 and may separate them with commas; in memory they count from
  // 0, so 2,3,1 becomes 1, 2, 0.
  EXPECT_EQ(solution.locationOf, (std::vector<int>{1, 2, 0}));
  // Facility f on location locationOf[f]: machine f stands there.
  EXPECT_EQ(qaplibPlanRow(solution), (std::vector<int>{2, 0, 1}));
  // Inverting swaps the roles of facility and location, so the plan row of the inverse equals the
  // original locationOf.
  const QaplibSolution inverse = inverseSolution(solution);
  EXPECT_EQ(inverse.locationOf, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(qaplibPlanRow(inverse), (std::vector<int>{1, 2, 0}));
}

TEST(Qaplib, MalformedFilesAreRefusedWithTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    bool solution;  // a solution file of the small problem, else an instance file
    std::string error;
  };
  const std::string rows = "0 2 3\n1 0 4\n5 6 0\n0 7 1\n2 0 8\n3 9 0\n";
  const std::vector<Case> cases = {
      {"no size", "", false, "f:1: the size n: the file ends early"},
      {"a word for n", "n=3\n", false,
       "f:1: the size n: expected a whole number 2 to 40, found 'n=3'"},
      {"one facility", "1\n0\n0\n", false,
       "f:1: the size n: expected a whole number 2 to 40, found '1'"},
      {"past the largest size", "41\n", false,
       "f:1: the size n: expected a whole number 2 to 40, found '41'"},
      {"a word in a matrix", "3\n0 2 3\n1 x 4\n", false,
       "f:3: first matrix, row 2, column 2: expected a whole number 0 to 2147483647, found 'x'"},
      {"a fraction", "3\n0 2 3\n1 0 4\n5 6 0\n0 7 1.5\n", false,
       "f:5: second matrix, row 1, column 3: expected a whole number 0 to 2147483647, found "
       "'1.5'"},
      {"a negative value", "3\n0 2 3\n1 0 -4\n", false,
       "f:3: first matrix, row 2, column 3: expected a whole number 0 to 2147483647, found '-4'"},
      {"past 32 bits", "3\n0 2 3\n1 0 2147483648\n", false,
       "f:3: first matrix, row 2, column 3: expected a whole number 0 to 2147483647, found "
       "'2147483648'"},
      {"a short second matrix", "3\n" + rows.substr(0, rows.size() - 6), false,
       "f:6: second matrix, row 3, column 1: the file ends early"},
      {"one value too many", "3\n" + rows + "7\n", false, "f:8: '7' after the second matrix"},
      {"a solution of another size", "4\n84\n2 3 1 4\n", true,
       "f:1: the size n: expected a whole number 3 to 3, found '4'"},
      {"no cost", "3\n", true, "f:1: the cost: the file ends early"},
      {"a location twice", "3\n84\n2 2 1\n", true,
       "f:3: the location of facility 2: location 2 is taken twice; a solution is a "
       "permutation of 1 to 3"},
      {"location 0", "3\n84\n0 2 1\n", true,
       "f:3: the location of facility 1: expected a whole number 1 to 3, found '0'"},
      {"a short permutation", "3\n84\n2 3\n", true,
       "f:3: the location of facility 3: the file ends early"},
      {"text after it", "3\n84\n2 3 1\nEND\n", true, "f:4: 'END' after the permutation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    if (c.solution) {
      QaplibSolution solution;
      // A value no parse here would produce, to show that a refused text leaves the caller's
      // solution cost as it was.
      solution.cost = -7;
      EXPECT_FALSE(parseQaplibSolution(c.text, "f", 3, solution, error));
      EXPECT_EQ(solution.cost, -7);
    } else {
      QaplibProblem problem;
      EXPECT_FALSE(parseQaplibProblem(c.text, "f", problem, error));
      // Still the initial size, even where the text's own size was valid and only a later value
      // was refused.
      EXPECT_EQ(problem.size, 0);
    }
    EXPECT_EQ(error, c.error);
  }
}

// Values are taken in sequence whatever the line breaks, and the last one needs no newline after
// it.
TEST(Qaplib, RowsMayRunOverLinesAndLinesMayEndInCarriageReturns) {
  QaplibProblem problem;
  std::string error;
  ASSERT_TRUE(parseQaplibProblem("  3\r\n0 2\r\n3 1 0 4 5\r\n6 0\r\n0 7 1 2 0 8 3 9 0", "f",
                                 problem, error))
      << error;
  EXPECT_EQ(problem.first, small().first);
  EXPECT_EQ(problem.second, small().second);
  ASSERT_FALSE(
      parseQaplibProblem("3\r0 2 3\r1 0 4\r5 6 0\r0 7 1\r2 0 8\r3 9 x\r", "f", problem, error));
  EXPECT_EQ(error,
            "f:7: second matrix, row 3, column 3: expected a whole number 0 to "
            "2147483647, found 'x'");
}

}  // namespace
