// The period solvers and the evaluators' table on the real solver library: every way of solving
// gives the same answer for the same period model, and the direct search with the MILP settles
// what the direct search alone leaves open.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/instance.h"
#include "data/instance_generator.h"
#include "eval/evaluators.h"
#include "eval/period_solver.h"
#include "model/model_file.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "solver/solver_session.h"
#include "support/test_files.h"

namespace {

Instance readFixture(const std::string& path) {
  Instance data;
  EXPECT_EQ(readInstanceFile(path, data), ReadStatus::ok) << path;
  return data;
}

// A plan whose rows are all `row`, as the optimum's table solves a period of it.
LayoutPlan repeatedRow(const Instance& data, const PlanRow& row) {
  return LayoutPlan(static_cast<size_t>(data.periods), row);
}

TEST(EvaluatorTable, NamesAreReadBackAndTheFirstIsTheDefault) {
  struct Case {
    const char* name;
    bool known;
  };
  const Case cases[] = {{"milp", true}, {"direct", true},   {"MILP", false},
                        {"", false},    {"direct ", false}, {"simplex", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Evaluator evaluator = Evaluator::checking();
    EXPECT_EQ(Evaluator::parse(c.name, evaluator), c.known);
    // A name that is not in the table leaves the evaluator as it was.
    EXPECT_EQ(evaluator.name(), std::string(c.known ? c.name : Evaluator::checking().name()));
  }
  EXPECT_EQ(Evaluator::names(), (std::vector<std::string>{"milp", "direct"}));
  EXPECT_STREQ(Evaluator().name(), "milp");
  EXPECT_STREQ(Evaluator::checking().name(), "direct");
  EXPECT_EQ(Evaluator::helpText(),
            "milp (the models written to model.lp and solved, the default) or direct (their "
            "structure solved exactly, without model files)");
  EXPECT_EQ(Evaluator::noneOfText(), "neither milp nor direct");
}

// Every solver and every evaluator's solver on the example's periods, for a few rows: the same
// optimum; the MILP reads a model file, the others do not.
TEST(PeriodSolvers, EveryWayGivesTheSameOptimum) {
  const Instance data = readFixture(MLAYOUT_EXAMPLE);
  ModelTexts texts(data);
  StandInSession session;
  ScratchWorkingFolder folder("period-solvers");
  ASSERT_FALSE(folder.path().empty());

  struct Way {
    const char* name;
    std::unique_ptr<PeriodSolver> solver;
    bool readsModelFiles;
  };
  std::vector<Way> ways;
  ways.push_back({"MILP", makeMilpSolver(texts, session, nullptr), true});
  ways.push_back({"direct search", makeDirectSolver(data, {}), false});
  ways.push_back({"direct then MILP", makeDirectThenMilpSolver(data, texts, session, {}), false});
  for (const std::string& name : Evaluator::names()) {
    Evaluator evaluator;
    ASSERT_TRUE(Evaluator::parse(name, evaluator));
    ways.push_back(
        {evaluator.name(), evaluator.makeSolver(data, texts, session, {}), name == "milp"});
  }

  const std::vector<PlanRow> rows = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 0, 4, 1, 5, 3}};
  for (const PlanRow& row : rows) {
    const LayoutPlan plan = repeatedRow(data, row);
    for (int period = 0; period < data.periods; ++period) {
      SCOPED_TRACE("period " + std::to_string(period) + ", row " + std::to_string(row[0]) + "...");
      const PeriodAnswer milp = ways[0].solver->solve(PeriodModel{plan, period});
      ASSERT_TRUE(milp.decided);
      ASSERT_TRUE(milp.outcome.found) << milp.outcome.message;
      for (Way& way : ways) {
        SCOPED_TRACE(way.name);
        EXPECT_EQ(way.solver->readsModelFiles(), way.readsModelFiles);
        const PeriodAnswer answer = way.solver->solve(PeriodModel{plan, period});
        ASSERT_TRUE(answer.decided);
        EXPECT_EQ(answer.outcome.run, SolveRun::ran);
        EXPECT_TRUE(answer.outcome.found);
        EXPECT_EQ(truncateObjective(answer.outcome.objective),
                  truncateObjective(milp.outcome.objective));
      }
    }
  }
}

// Asked for an optimum below a cutoff, a solver that cuts off gives it where it lies below and
// says "at least the cutoff" otherwise; the MILP solves the model in full either way.
TEST(PeriodSolvers, EveryWayAnswersBelowACutoff) {
  const Instance data = readFixture(MLAYOUT_EXAMPLE);
  ModelTexts texts(data);
  StandInSession session;
  ScratchWorkingFolder folder("period-solvers-cutoff");
  ASSERT_FALSE(folder.path().empty());
  struct Way {
    const char* name;
    std::unique_ptr<PeriodSolver> solver;
    bool cutsOff;
  };
  std::vector<Way> ways;
  ways.push_back({"MILP", makeMilpSolver(texts, session, nullptr), false});
  ways.push_back({"direct search", makeDirectSolver(data, {}), true});
  ways.push_back({"direct then MILP", makeDirectThenMilpSolver(data, texts, session, {}), true});
  const LayoutPlan plan = repeatedRow(data, {2, 0, 4, 1, 5, 3});
  for (int period = 0; period < data.periods; ++period) {
    SCOPED_TRACE("period " + std::to_string(period));
    const PeriodAnswer exact = ways[1].solver->solve(PeriodModel{plan, period});
    ASSERT_TRUE(exact.decided && exact.outcome.found);
    const int64_t optimum = static_cast<int64_t>(exact.outcome.objective);
    for (Way& way : ways) {
      SCOPED_TRACE(way.name);
      EXPECT_EQ(way.solver->cutsOff(), way.cutsOff);
      for (int64_t cutoff : {optimum - 1, optimum, optimum + 1, optimum * 2}) {
        SCOPED_TRACE(cutoff);
        const PeriodAnswer answer = way.solver->solveBelow(PeriodModel{plan, period}, cutoff);
        ASSERT_TRUE(answer.decided);
        if (way.cutsOff && optimum >= cutoff) {
          EXPECT_TRUE(answer.atLeastCutoff);
          continue;
        }
        EXPECT_FALSE(answer.atLeastCutoff);
        ASSERT_TRUE(answer.outcome.found) << answer.outcome.message;
        EXPECT_EQ(static_cast<int64_t>(answer.outcome.objective), optimum);
      }
    }
  }
}

// Past its limits the direct search leaves a model open; with the MILP after it the model is
// solved all the same, and the statistics say which solved it.
TEST(PeriodSolvers, TheMilpSettlesWhatTheDirectSearchLeavesOpen) {
  const Instance data = readFixture(MLAYOUT_EXAMPLE);
  ModelTexts texts(data);
  StandInSession session;
  ScratchWorkingFolder folder("period-solvers");
  ASSERT_FALSE(folder.path().empty());
  PeriodSolverSettings cutShort;
  cutShort.direct.maxNodes = 1;
  cutShort.direct.quickSearchNodes = 0;

  const LayoutPlan plan = repeatedRow(data, {0, 1, 2, 3, 4, 5});
  const PeriodModel model{plan, 0};
  const std::unique_ptr<PeriodSolver> direct = makeDirectSolver(data, cutShort);
  EXPECT_FALSE(direct->solve(model).decided);

  const std::unique_ptr<PeriodSolver> both =
      makeDirectThenMilpSolver(data, texts, session, cutShort);
  const PeriodAnswer answer = both->solve(model);
  ASSERT_TRUE(answer.decided);
  ASSERT_TRUE(answer.outcome.found) << answer.outcome.message;
  const PeriodAnswer milp = makeMilpSolver(texts, session, nullptr)->solve(model);
  EXPECT_EQ(truncateObjective(answer.outcome.objective), truncateObjective(milp.outcome.objective));
  EXPECT_EQ(both->statsLine().rfind("direct stats: solved 0 handed to the MILP 1 seconds ", 0), 0u)
      << both->statsLine();
  EXPECT_EQ(makeMilpSolver(texts, session, nullptr)->statsLine(), "");
}

// A model without a solution is settled by the direct search as the MILP reports it: the solve
// ran and found nothing.
TEST(PeriodSolvers, AModelWithoutSolutionIsSettledWithoutAnObjective) {
  const Instance data = readFixture(std::string(MLAYOUT_FIXTURES) + "/optimum_infeasible.txt");
  ModelTexts texts(data);
  StandInSession session;
  ScratchWorkingFolder folder("period-solvers");
  ASSERT_FALSE(folder.path().empty());
  PlanRow row(static_cast<size_t>(data.machines));
  for (int machine = 0; machine < data.machines; ++machine)
    row[static_cast<size_t>(machine)] = machine;
  const LayoutPlan layout = repeatedRow(data, row);
  int unsolved = 0;
  for (int period = 0; period < data.periods; ++period) {
    SCOPED_TRACE(period);
    const PeriodModel model{layout, period};
    const PeriodAnswer milp = makeMilpSolver(texts, session, nullptr)->solve(model);
    const PeriodAnswer direct = makeDirectThenMilpSolver(data, texts, session, {})->solve(model);
    ASSERT_TRUE(direct.decided);
    EXPECT_EQ(direct.outcome.run, SolveRun::ran);
    EXPECT_EQ(direct.outcome.found, milp.outcome.found);
    if (direct.outcome.found) continue;
    ++unsolved;
    EXPECT_EQ(direct.outcome.message, "the solve found no solution");
  }
  EXPECT_GT(unsolved, 0) << "the fixture has a period without a solution";
}

// The direct search gives the optimum's values and hands the callers with many models its quick
// part; the MILP gives neither (its values come from the model of the whole plan).
TEST(PeriodSolvers, ValuesAndQuickPartsComeFromTheDirectSearch) {
  const Instance data = readFixture(MLAYOUT_EXAMPLE);
  ModelTexts texts(data);
  StandInSession session;
  ScratchWorkingFolder folder("period-solvers");
  ASSERT_FALSE(folder.path().empty());
  const LayoutPlan plan = repeatedRow(data, {0, 1, 2, 3, 4, 5});
  const PeriodModel model{plan, 1};

  const std::unique_ptr<PeriodSolver> milp = makeMilpSolver(texts, session, nullptr);
  const std::unique_ptr<PeriodSolver> both = makeDirectThenMilpSolver(data, texts, session, {});
  EXPECT_EQ(milp->quickPart(), nullptr);
  ASSERT_NE(both->quickPart(), nullptr);
  EXPECT_TRUE(both->quickPart()->solve(model).decided);

  int64_t objective = 0;
  PeriodValues values;
  EXPECT_FALSE(milp->solveWithValues(model, objective, values));
  ASSERT_TRUE(both->solveWithValues(model, objective, values));
  ASSERT_TRUE(values);
  const PeriodAnswer solved = milp->solve(model);
  EXPECT_EQ(objective, truncateObjective(solved.outcome.objective));
  // Every product is served by one machine at least in the period's solution.
  for (int q = 0; q < data.products; ++q) {
    double served = 0;
    for (int i = 0; i < data.machines; ++i) served += values("Y", {i, q, 1});
    EXPECT_GE(served, 1.0) << "product " << q;
  }
  EXPECT_FALSE(milp->lowerBound(model, objective));
}

// The direct search's bound lies at or below every optimum, and above 0 where flows must cross
// between machines; the MILP has none.
TEST(PeriodSolvers, TheLowerBoundHoldsBelowTheOptimum) {
  const Instance data = readFixture(MLAYOUT_EXAMPLE);
  ModelTexts texts(data);
  StandInSession session;
  ScratchWorkingFolder folder("period-solvers");
  ASSERT_FALSE(folder.path().empty());
  const std::unique_ptr<PeriodSolver> milp = makeMilpSolver(texts, session, nullptr);
  const std::unique_ptr<PeriodSolver> both = makeDirectThenMilpSolver(data, texts, session, {});
  const std::vector<PlanRow> rows = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {1, 3, 5, 0, 2, 4}};
  int positive = 0;
  for (const PlanRow& row : rows) {
    const LayoutPlan plan = repeatedRow(data, row);
    for (int period = 0; period < data.periods; ++period) {
      SCOPED_TRACE("period " + std::to_string(period) + ", row " + std::to_string(row[0]) + "...");
      const PeriodModel model{plan, period};
      int64_t bound = -1;
      ASSERT_TRUE(both->lowerBound(model, bound));
      EXPECT_GE(bound, 0);
      const PeriodAnswer optimum = both->solve(model);
      ASSERT_TRUE(optimum.outcome.found);
      EXPECT_LE(bound, truncateObjective(optimum.outcome.objective));
      if (bound > 0) ++positive;
      int64_t none = -1;
      EXPECT_FALSE(milp->lowerBound(model, none));
    }
  }
  EXPECT_GT(positive, 0);
}

// On generated instances of other sizes and tightness, every period of a few rows: the bound
// never passes the direct search's optimum.
TEST(PeriodSolvers, TheLowerBoundHoldsOnGeneratedInstances) {
  struct Case {
    int machines, products, periods;
    Tightness tightness;
  };
  const Case cases[] = {{4, 5, 2, Tightness::loose},
                        {5, 4, 3, Tightness::medium},
                        {6, 7, 2, Tightness::tight},
                        {7, 6, 2, Tightness::medium}};
  int checked = 0;
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::to_string(c.machines) + " x " + std::to_string(c.products) + ", seed " +
                   std::to_string(seed));
      const Instance data =
          generateInstance({c.machines, c.products, c.periods, seed, c.tightness});
      const std::unique_ptr<PeriodSolver> direct = makeDirectSolver(data, {});
      PlanRow row(static_cast<size_t>(data.machines));
      for (int u = 0; u < data.machines; ++u)
        row[static_cast<size_t>(u)] = (u * 3 + 1) % data.machines;
      const LayoutPlan plan = repeatedRow(data, row);
      for (int period = 0; period < data.periods; ++period) {
        const PeriodModel model{plan, period};
        const PeriodAnswer optimum = direct->solve(model);
        int64_t bound = 0;
        if (!optimum.decided || !optimum.outcome.found || !direct->lowerBound(model, bound))
          continue;
        EXPECT_LE(bound, static_cast<int64_t>(optimum.outcome.objective)) << "period " << period;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 20);
}

// The fixture near_int_limit.txt: capacities near 2^31 beside demands of tens of millions, whose
// one period costs 270 with the row 0 1 2 3, a model GLPK's tolerances take as infeasible. With
// machine 1's capacityMax below its capacityMin the model truly has no solution.
Instance nearIntLimit(bool feasible) {
  Instance data = readFixture(std::string(MLAYOUT_FIXTURES) + "/near_int_limit.txt");
  if (!feasible) data.capacityMax[1] = 2000000000;
  return data;
}

// The MILP's verdict of no solution on such a model is decided by the solver that checks it: its
// optimum is taken with a note and counted, its "no solution" confirms the verdict; without one
// the verdict stands, said to be unproven.
TEST(PeriodSolvers, TheMilpsNoSolutionWithLargeNumbersIsDecidedByItsCheck) {
  struct Case {
    const char* name;
    bool feasible;
    bool checked;
    bool found;
    const char* message;  // the outcome's, once found is false
    const char* note;
    const char* stats;
  };
  const char* const kUnproven =
      "the solve found no solution (unproven: the model has numbers above 1e6, where the MILP's "
      "tolerances are worth whole units, and the direct evaluator did not settle it)";
  const Case cases[] = {
      {"checked, a solution", true, true, true, "",
       "period 0: the MILP found no solution, which its tolerances leave unproven with numbers "
       "above 1e6; the direct evaluator's exact optimum 270 is taken",
       "direct stats: MILP verdicts of no solution checked 1 overturned 1"},
      {"checked, no solution", false, true, false, "the solve found no solution", "",
       "direct stats: MILP verdicts of no solution checked 1 overturned 0"},
      {"not checked", true, false, false, kUnproven, "", ""},
  };
  ScratchWorkingFolder folder("period-solvers");
  ASSERT_FALSE(folder.path().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Instance data = nearIntLimit(c.feasible);
    ModelTexts texts(data);
    StandInSession session;
    const std::unique_ptr<PeriodSolver> milp =
        makeMilpSolver(texts, session, c.checked ? makeDirectSolver(data, {}) : nullptr);
    const LayoutPlan plan = repeatedRow(data, {0, 1, 2, 3});
    const PeriodAnswer answer = milp->solve(PeriodModel{plan, 0});
    ASSERT_TRUE(answer.decided);
    EXPECT_EQ(answer.outcome.run, SolveRun::ran);
    EXPECT_EQ(answer.outcome.found, c.found);
    if (c.found) {
      EXPECT_EQ(truncateObjective(answer.outcome.objective), 270);
    }
    EXPECT_EQ(answer.outcome.message, c.message);
    EXPECT_EQ(answer.note, c.note);
    EXPECT_EQ(milp->statsLine(), c.stats);
  }
}

}  // namespace
