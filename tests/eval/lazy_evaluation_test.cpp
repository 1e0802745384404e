// Evaluations below a cutoff with the direct evaluator: the plan's cost where it lies below the
// cutoff, otherwise a value of at least the cutoff; the bounds proven are never taken for costs,
// and every evaluation is counted and logged as a full one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "eval/evaluation.h"
#include "eval/evaluation_records.h"
#include "eval/evaluators.h"
#include "plan/plan.h"
#include "support/captured_output.h"
#include "support/collected_console.h"
#include "support/example_instance.h"
#include "support/scoped_state.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

struct PlanCase {
  const char* name;
  LayoutPlan plan;
};

struct CutoffCase {
  const char* name;
  int offset;  // the cutoff less the plan's cost
};

TEST(LazyEvaluation, CostBelowTheCutoffAtLeastTheCutoffOtherwise) {
  ASSERT_EQ(bundledExample().status, ReadStatus::ok);
  const Instance& data = bundledExample().data;
  const fs::path root = makeScratchFolder("mlayout-lazy");
  ASSERT_FALSE(root.empty());
  const PlanCase plans[] = {
      {"three rows", kThreeRowsPlan},
      {"rows that repeat a machine", kModelDigestPlan},
      {"the optimum", kExampleOptimumPlan},
  };
  const CutoffCase cutoffs[] = {
      {"far below", -5000}, {"one below", -1},   {"at the cost", 0},
      {"one above", 1},     {"far above", 5000},
  };
  EvaluationSettings settings;
  ASSERT_TRUE(Evaluator::parse("direct", settings.evaluator));
  // Every period of the first plan solved once: the plan of identity rows.
  const PlanRow identity = {0, 1, 2, 3, 4, 5};
  const LayoutPlan first{identity, identity, identity};
  int folder = 0;
  for (const PlanCase& p : plans) {
    SCOPED_TRACE(p.name);
    const int cost = checkedPlanCost(data, p.plan).total;
    for (const CutoffCase& c : cutoffs) {
      SCOPED_TRACE(c.name);
      const fs::path work = root / std::to_string(++folder);
      fs::create_directory(work);
      ScopedWorkingFolder inWork(work);
      ASSERT_TRUE(inWork.entered());
      CapturedOutput captured;
      Evaluation evaluation(data, settings);
      CollectedConsole console;
      BestEverRecord bestEver(console);
      TimeLog timeRecord(console);
      evaluation.addObserver(bestEver);
      evaluation.addObserver(timeRecord);
      evaluation.evaluatePlan(first);
      // A run whose best plan so far is cheaper than every plan here: the cutoff alone decides.
      evaluation.state.bestEverCost = 0;
      const int cutoff = cost + c.offset;
      const int below = evaluation.evaluatePlanBelow(p.plan, cutoff);
      if (cost < cutoff) {
        EXPECT_EQ(below, cost);
      } else {
        EXPECT_GE(below, cutoff);
      }
      // What was proven on the way is no cost: the plan in full costs what it costs.
      EXPECT_EQ(evaluation.evaluatePlan(p.plan), cost);
      EXPECT_EQ(evaluation.state.evaluationCount, 3);
      const std::string timeLog = readFile(work / "Fitness_Time.xls");
      EXPECT_EQ(std::count(timeLog.begin(), timeLog.end(), '\n'), 3);
      const LazyCounts& counts = evaluation.lazyCounts();
      EXPECT_EQ(counts.candidates, 1);
      EXPECT_EQ(counts.exact + counts.rejectedOnCheapBound + counts.rejectedOnCutoff, 1);
      EXPECT_EQ(counts.exact, p.plan == first || cost < cutoff ? 1 : 0);
      EXPECT_EQ(captured.err(), "");
    }
  }
  removeScratchFolder(root);
}

// A cost below the run's best ever is the new best-ever plan, found whatever the cutoff.
TEST(LazyEvaluation, ANewBestEverIsCostedInFull) {
  ASSERT_EQ(bundledExample().status, ReadStatus::ok);
  const Instance& data = bundledExample().data;
  const fs::path root = makeScratchFolder("mlayout-lazy-best");
  ASSERT_FALSE(root.empty());
  {
    ScopedWorkingFolder inWork(root);
    ASSERT_TRUE(inWork.entered());
    EvaluationSettings settings;
    ASSERT_TRUE(Evaluator::parse("direct", settings.evaluator));
    CapturedOutput captured;
    Evaluation evaluation(data, settings);
    CollectedConsole console;
    BestEverRecord bestEver(console);
    evaluation.addObserver(bestEver);
    evaluation.evaluatePlan(kThreeRowsPlan);
    const int cost = checkedPlanCost(data, kExampleOptimumPlan).total;
    ASSERT_LT(cost, evaluation.state.bestEverCost);
    EXPECT_EQ(evaluation.evaluatePlanBelow(kExampleOptimumPlan, cost - 100), cost);
    EXPECT_EQ(evaluation.state.bestEverCost, cost);
    EXPECT_EQ(evaluation.state.bestEverPlan, kExampleOptimumPlan);
  }
  removeScratchFolder(root);
}

}  // namespace
