/*
 * Checks the presolve step from two sides: its reductions are run directly on a parsed model and
 * their counts and reduced model inspected, and the same text is solved through the solver session
 * with presolve on and off. A table of small models supplies both halves, one model per reduction,
 * each with an optimum that can be worked out by hand. Two further tests look at big-M
 * coefficients, first in the table's first model and then in a full period model.
 */
#include "solver/presolve/presolve.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/instance.h"
#include "model/model_file.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "solver/lp/lp_reader.h"
#include "solver/solver_session.h"
#include "support/test_files.h"

namespace {

// A parse failure is recorded but does not stop the caller, which then gets the model as the
// parser left it.
LpModel parseOk(const std::string& text) {
  LpModel model;
  std::string error;
  EXPECT_TRUE(parseLpText(text.data(), text.size(), "t.lp", model, error)) << error;
  return model;
}

// What the solver calls give for a model file: the objective (NAN without a solution) and
// the values of the named columns.
struct Answer {
  double objective = NAN;
  std::vector<double> values;
};

// Runs the whole call sequence in a fresh environment, so one call's presolve setting does not
// reach the next.
Answer solveText(SolverSession& solver, const std::string& text,
                 const std::vector<std::string>& names, int presolve) {
  // Named by the pid: the suite's tests run as processes of their own side by side.
  const std::string path =
      ::testing::TempDir() + "presolve_case_" + std::to_string(getpid()) + ".lp";
  writeFile(path, text);
  Answer answer;
  int status = 0;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  solver.CPXsetintparam(env, CPX_PARAM_PREIND, presolve);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  EXPECT_EQ(solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  // Zero means the solve ran, not that it found a solution: the infeasible case passes here too,
  // and the objective query below tells them apart.
  EXPECT_EQ(solver.CPXmipopt(env, lp), 0);
  if (solver.CPXgetobjval(env, lp, &answer.objective) == 0) {
    for (const std::string& name : names) {
      int index = -1;
      // If a lookup fails, NAN is still pushed, which keeps the values aligned with the names and
      // equals no expected value.
      double value = NAN;
      EXPECT_EQ(solver.CPXgetcolindex(env, lp, name.c_str(), &index), 0) << name;
      EXPECT_EQ(solver.CPXgetx(env, lp, &value, index, index), 0) << name;
      answer.values.push_back(value);
    }
  }
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
  std::remove(path.c_str());
  return answer;
}

// Compares exactly and with sign, so callers pass the coefficient as it stands in the row, such as
// -7 and not 7.
bool reducedHoldsCoefficient(const PresolvedModel& presolved, double value) {
  for (double term : presolved.reduced.termValue) {
    if (term == value) return true;
  }
  return false;
}

struct PresolveCase {
  const char* what;
  const char* text;
  // Points to a member of the counts, so one loop can check a different counter for each case.
  int PresolveCounts::*step;  // the reduction that must have done something
  bool feasible;
  double objective;
  // Lists just the columns whose optimal value is unique. With cost -z + x + w and x + w >= 1, z
  // must be 5, but x and w can share the 1 in many ways, so that case names z alone.
  std::vector<std::string> names;  // columns of the original model, with their values
  std::vector<double> values;
};

// Answers are compared exactly. In the singleton case 2x >= 3 gives x >= 1.5, rounded up to 2 for
// an integer. In the infeasible case x + y reaches at most 3 + 4 = 7, below 10.
const PresolveCase kCases[] = {
    {"a big-M row tightened by the bound that the other rows imply",
     "MAXIMIZE\nZZ + Y\nSUBJECT TO\nZZ - 2147483647Y <= 0\nZZ - H <= 0\nBOUNDS\nH <= 7\n"
     "BINARIES\nY\nGENERALS\nZZ H\nEND",
     &PresolveCounts::coefficientsTightened,
     true,
     8,
     {"ZZ", "Y", "H"},
     {7, 1, 7}},
    {"a fixed column removed and put back",
     "MINIMIZE\nx + 2y + 3z\nSUBJECT TO\nx + y + z >= 4\nx - z <= 5\nBOUNDS\ny = 2\nEND",
     &PresolveCounts::fixedColumnsRemoved,
     true,
     6,
     {"x", "y", "z"},
     {2, 2, 0}},
    {"a row that can never bind dropped",
     "MINIMIZE\n-x - y\nSUBJECT TO\nx + y <= 10\nx + 2y <= 6\nBOUNDS\nx <= 3\ny <= 2\nEND",
     &PresolveCounts::redundantRowsDropped,
     true,
     -4.5,
     {"x", "y"},
     {3, 1.5}},
    {"an infeasible model found",
     "MINIMIZE\nx\nSUBJECT TO\nx + y >= 10\nBOUNDS\nx <= 3\ny <= 4\nGENERALS\nx y\nEND",
     &PresolveCounts::rounds,
     false,
     0,
     {},
     {}},
    {"a singleton row turned into a bound, rounded for an integer column",
     "MINIMIZE\nx + y\nSUBJECT TO\n2x >= 3\nx + y >= 1\nGENERALS\nx\nEND",
     &PresolveCounts::singletonRowsToBounds,
     true,
     2,
     {"x", "y"},
     {2, 0}},
    {"an empty column set from its cost",
     "MINIMIZE\n-z + x + w\nSUBJECT TO\nx + w >= 1\nBOUNDS\nz <= 5\nEND",
     &PresolveCounts::emptyColumns,
     true,
     -4,
     {"z"},
     {5}},
    {"a free column singleton substituted, its cost moved",
     "MINIMIZE\n3F + a\nSUBJECT TO\nF - a - b = 0\na + b >= 4\nGENERALS\nF a b\nEND",
     &PresolveCounts::freeColumnSingletons,
     true,
     12,
     {"F", "a", "b"},
     {4, 0, 4}},
    {"a costless column eliminated with its rows",
     "MINIMIZE\n-Y1 - Y2\nSUBJECT TO\nZ - Y1 <= 0\nZ - Y2 <= 0\nY1 + Y2 - Z <= 1\n"
     "BINARIES\nY1 Y2 Z\nEND",
     &PresolveCounts::costlessColumnsEliminated,
     true,
     -2,
     {"Y1", "Y2", "Z"},
     {1, 1, 1}},
};

TEST(Presolve, EachReductionDoesItsPartAndTheSolutionMapsBack) {
  StandInSession solver;
  // With the cache off, each solve below really runs.
  solver.solverSetCacheEnabled(false);
  for (const PresolveCase& c : kCases) {
    SCOPED_TRACE(c.what);
    LpModel model = parseOk(c.text);
    PresolvedModel presolved = presolveLpModel(model);
    EXPECT_GT(presolved.counts.*c.step, 0);
    EXPECT_EQ(presolved.status == PresolveStatus::reduced, c.feasible);
    // Both settings must give the same original-column values, so a wrong mapping back from the
    // reduced model shows up.
    for (int presolve : {1, 0}) {
      SCOPED_TRACE(presolve ? "the stand-in's presolve" : "the model as read");
      Answer answer = solveText(solver, c.text, c.names, presolve);
      if (!c.feasible) {
        EXPECT_TRUE(std::isnan(answer.objective));
        continue;
      }
      EXPECT_EQ(answer.objective, c.objective);
      EXPECT_EQ(answer.values, c.values);
    }
  }
}

TEST(Presolve, TheBigMRowIsTightenedToTheImpliedBound) {
  // Relies on the big-M case staying first in the table.
  LpModel model = parseOk(kCases[0].text);
  PresolvedModel presolved = presolveLpModel(model);
  EXPECT_FALSE(reducedHoldsCoefficient(presolved, -2147483647.0));
  // ZZ <= H <= 7, so 7 is enough as big M: Y = 1 still allows ZZ up to 7, and Y = 0 still forces
  // ZZ <= 0.
  EXPECT_TRUE(reducedHoldsCoefficient(presolved, -7.0));
}

// The bundled example's period model: everything the reductions take out is put back, and no
// big-M coefficient is left for GLPK.
TEST(Presolve, ExamplePeriodModelLosesItsBigMRows) {
  Instance example;
  ASSERT_EQ(readInstanceFile(MLAYOUT_EXAMPLE, example), ReadStatus::ok);
  ModelTexts texts(example);
  LayoutPlan plan{PlanRow{3, 0, 5, 1, 4, 2}, PlanRow{2, 4, 1, 0, 5, 3}, PlanRow{0, 1, 2, 3, 4, 5}};
  std::string text = periodModelText(texts, plan, 0);
  LpModel model = parseOk(text);
  PresolvedModel presolved = presolveLpModel(model);
  ASSERT_EQ(presolved.status, PresolveStatus::reduced);
  for (double term : presolved.reduced.termValue) EXPECT_LT(std::fabs(term), 1e6);
  // Fewer than a quarter of the rows may remain; multiplying avoids integer division. Of 100 rows,
  // 24 would pass (96 < 100) and 25 would not.
  EXPECT_LT(lpRowCount(presolved.reduced) * 4, lpRowCount(model));
  EXPECT_LT(lpColumnCount(presolved.reduced) * 4, lpColumnCount(model));
  // Every column of the original is accounted for once.
  size_t removed = 0;
  // A negative entry marks an original column with no place in the reduced model; the comparison
  // adds 1 for each.
  for (int r : presolved.reducedColumn) removed += r < 0;
  EXPECT_EQ(presolved.originalColumn.size() + removed, model.columnNames.size());
}

}  // namespace
