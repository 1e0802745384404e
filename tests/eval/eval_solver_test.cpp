// The evaluation and the cost command on the real solver library, on a small instance whose
// period optima are worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/instance.h"
#include "data/instance_text.h"
#include "eval/evaluation.h"
#include "eval/evaluation_records.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "solver/solver.h"
#include "support/captured_output.h"
#include "support/collected_console.h"
#include "support/test_files.h"
#include "support/two_by_two.h"

namespace {

namespace fs = std::filesystem;

// Machine 0 alone can make product 0 and machine 1 alone product 1; machines 2 to 5 make
// products 2 to 5. Transfers: period 0 sends 7 from product 0 to product 1 (machine 0 to
// machine 1), period 1 sends 5 from product 2 to product 3 (one machine can make both, so it
// costs nothing), period 2 sends 3 from product 1 to product 0 (machine 1 to machine 0).
// Distances are symmetric except location 5 to location 0 (40; 30 the other way).
// Rearrangement costs 1 to 6 by location. `capacityMax` 0 makes every period infeasible.
std::string twoProductInstance(int capacityMax = 100) {
  std::string text =
      "Distance between locations (from row to column)\n"
      "LOC\tL0\tL1\tL2\tL3\tL4\tL5\n"
      "1\t0\t10\t20\t10\t20\t30\n"
      "2\t10\t0\t10\t20\t10\t20\n"
      "3\t20\t10\t0\t30\t20\t10\n"
      "4\t10\t20\t30\t0\t10\t20\n"
      "5\t20\t10\t20\t10\t0\t10\n"
      "6\t40\t20\t10\t20\t10\t0\n"
      "Machine capability (1 = machine can process product)\n"
      "MACH\tP0\tP1\tP2\tP3\tP4\tP5\n"
      "1\t1\t0\t0\t0\t0\t0\n"
      "2\t0\t1\t0\t0\t0\t0\n"
      "3\t0\t0\t1\t1\t1\t1\n"
      "4\t0\t0\t1\t1\t1\t1\n"
      "5\t0\t0\t1\t1\t1\t1\n"
      "6\t0\t0\t1\t1\t1\t1\n"
      "Transfer quantities between products, periods 1 to 3 one after the other\n"
      "ROW\tP0\tP1\tP2\tP3\tP4\tP5\n";
  for (int row = 1; row <= kDesignPeriods * kDesignProducts; ++row) {
    std::string values = "0\t0\t0\t0\t0\t0";
    if (row == 1) values = "0\t7\t0\t0\t0\t0";
    if (row == 9) values = "0\t0\t0\t5\t0\t0";
    if (row == 14) values = "3\t0\t0\t0\t0\t0";
    text += std::to_string(row) + "\t" + values + "\n";
  }
  text += "Product demand per period\nPROD\tT1\tT2\tT3\n";
  for (int q = 1; q <= kDesignProducts; ++q) text += std::to_string(q) + "\t1\t1\t1\n";
  text += "Rearrangement cost per location\n";
  for (int u = 1; u <= kDesignMachines; ++u)
    text += std::to_string(u) + "\t" + std::to_string(u) + "\n";
  text += "Maximum machine capacity\n";
  for (int i = 1; i <= kDesignMachines; ++i)
    text += std::to_string(i) + "\t" + std::to_string(capacityMax) + "\n";
  text += "Minimum machine capacity\n";
  for (int i = 1; i <= kDesignMachines; ++i) text += std::to_string(i) + "\t0\n";
  return text;
}

struct KnownCost {
  const char* name;
  LayoutPlan plan;
  const char* argument;  // the plan as the cost command takes it
  int rearrangement;
  int period[kDesignPeriods];
  int total;
};

const PlanRow kIdentity = {0, 1, 2, 3, 4, 5};

const KnownCost kKnownCosts[] = {
    // Period 0: machine 0 on location 0, machine 1 on location 1: 7 x 10. Period 2: machine 1
    // on location 0, machine 0 on location 5: 3 x 30. Every location changes before period 2.
    {"machine 1 before machine 0 in period 2",
     {kIdentity, kIdentity, PlanRow{1, 2, 3, 4, 5, 0}},
     "0 1 2 3 4 5 / 0 1 2 3 4 5 / 1 2 3 4 5 0",
     21,
     {70, 0, 90},
     181},
    // Period 2: machine 1 on location 5, machine 0 on location 0: 3 x 40.
    {"machine 0 before machine 1 in period 2",
     {kIdentity, kIdentity, PlanRow{0, 2, 3, 4, 5, 1}},
     "0,1,2,3,4,5,0,1,2,3,4,5,0,2,3,4,5,1",
     2 + 3 + 4 + 5 + 6,
     {70, 0, 120},
     210},
};

// Every test runs in a fresh working folder with the small instance loaded and an evaluation of
// it with the result cache on.
class RealSolver : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchWorkingFolder>("mlayout-eval-solver");
    workDir_ = scratch_->path();
    ASSERT_FALSE(workDir_.empty());
    std::string error;
    ASSERT_TRUE(parseInstance(twoProductInstance(), "two products", instance_, error)) << error;
    useEvaluation(EvaluationSettings{true});
  }

  void TearDown() override {
    evaluation_.reset();
    scratch_.reset();
  }

  // Replaces the evaluation by a fresh one of `instance_` made with `settings`, with a solver
  // session of its own.
  void useEvaluation(EvaluationSettings settings) {
    evaluation_.reset();
    evaluation_ = std::make_unique<Evaluation>(instance_, settings);
  }

  PlanCost costQuietly(const LayoutPlan& plan) {
    CapturedOutput captured(Streams::err);
    const PlanCost cost = evaluation_->costPlan(plan);
    err_ = captured.err();
    return cost;
  }

  std::unique_ptr<ScratchWorkingFolder> scratch_;
  fs::path workDir_;
  Instance instance_;
  std::unique_ptr<Evaluation> evaluation_;
  std::string err_;
};

TEST_F(RealSolver, CostsMatchTheHandWorkedOptima) {
  for (bool cache : {true, false, true}) {
    useEvaluation(EvaluationSettings{cache});
    for (const KnownCost& known : kKnownCosts) {
      SCOPED_TRACE(std::string(known.name) + (cache ? ", cache on" : ", cache off"));
      const PlanCost cost = costQuietly(known.plan);
      EXPECT_EQ(err_, "");
      ASSERT_TRUE(cost.complete);
      EXPECT_EQ(cost.rearrangement, known.rearrangement);
      ASSERT_EQ(cost.period.size(), static_cast<size_t>(kDesignPeriods));
      for (int s = 0; s < instance_.periods; ++s) EXPECT_EQ(cost.period[s], known.period[s]);
      EXPECT_EQ(cost.total, known.total);
    }
  }
}

TEST_F(RealSolver, EvaluationRecordsTheCheaperPlan) {
  CollectedConsole console;
  BestEverRecord bestEver(console);
  TimeLog timeLog(console);
  evaluation_->addObserver(bestEver);
  evaluation_->addObserver(timeLog);
  CapturedOutput captured(Streams::out);
  const int first = evaluation_->evaluatePlan(kKnownCosts[1].plan);
  const int second = evaluation_->evaluatePlan(kKnownCosts[0].plan);
  EXPECT_EQ(captured.out(), "");
  const std::string out = console.text();
  EXPECT_EQ(first, 210);
  EXPECT_EQ(second, 181);
  const EvaluationState& state = evaluation_->state;
  EXPECT_EQ(state.bestEverCost, 181);
  EXPECT_EQ(state.bestEverPlan, kKnownCosts[0].plan);
  EXPECT_NE(out.find("alg_best_fitness = 210\n"), std::string::npos) << out;
  EXPECT_NE(out.find("alg_best_fitness = 181\n"), std::string::npos) << out;
  EXPECT_EQ(state.evaluationCount, 2);
  EXPECT_EQ(state.milpSolveCount, 2);
  ModelTexts texts(instance_);
  EXPECT_EQ(readFile(workDir_ / "model.lp"), periodModelText(texts, kKnownCosts[0].plan, 2));
}

TEST_F(RealSolver, AnInfeasiblePeriodMakesTheLargestCost) {
  std::string error;
  ASSERT_TRUE(parseInstance(twoProductInstance(0), "no capacity", instance_, error)) << error;
  useEvaluation(EvaluationSettings{true});
  const PlanCost cost = costQuietly(kKnownCosts[0].plan);
  EXPECT_FALSE(cost.complete);
  EXPECT_EQ(cost.total, kMaxCost);
  ASSERT_EQ(cost.solved.size(), static_cast<size_t>(kDesignPeriods));
  for (int s = 0; s < instance_.periods; ++s) {
    EXPECT_FALSE(cost.solved[s]);
    EXPECT_NE(err_.find("period " + std::to_string(s) + " has no objective value"),
              std::string::npos)
        << err_;
  }
}

// Runs the program in the working directory, leaving no captured stream file there.
ProgramRun runProgram(const fs::path& dir, const std::string& arguments) {
  const ProgramRun run =
      runInFolder(dir, shellQuoted(MLAYOUT_BINARY) + " " + arguments, "stdout.txt", "stderr.txt");
  fs::remove(dir / "stdout.txt");
  fs::remove(dir / "stderr.txt");
  return run;
}

TEST_F(RealSolver, CostCommandPrintsTheCostAndItsParts) {
  writeFile(workDir_ / "two.txt", twoProductInstance());
  for (const char* option : {"", "--no-cache "}) {
    for (const KnownCost& known : kKnownCosts) {
      SCOPED_TRACE(std::string(option) + known.name);
      const ProgramRun run = runProgram(
          workDir_, std::string("cost --data two.txt ") + option + "'" + known.argument + "'");
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, std::to_string(known.total) + "\nrearrangement " +
                             std::to_string(known.rearrangement) + "\nperiod 0 " +
                             std::to_string(known.period[0]) + "\nperiod 1 " +
                             std::to_string(known.period[1]) + "\nperiod 2 " +
                             std::to_string(known.period[2]) + "\n");
      EXPECT_EQ(run.err, "");
      ModelTexts texts(instance_);
      EXPECT_EQ(readFile(workDir_ / "model.lp"), periodModelText(texts, known.plan, 2));
    }
  }
  // Nothing but the model file is written, and the lock that keeps other commands out.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(workDir_))
    files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{".mlayout.lock", "model.lp", "two.txt"}));
}

TEST_F(RealSolver, CostCommandReadsTheDefaultDataFile) {
  fs::copy_file(MLAYOUT_EXAMPLE, workDir_ / "DATA32_1.txt");
  const ProgramRun run = runProgram(workDir_, "cost 0 1 2 3 4 5 0 1 2 3 4 5 0 1 2 3 4 5");
  EXPECT_EQ(run.status, 0) << run.err;
  // Equal rows: no rearrangement, and the total is the sum of the three optima.
  int total = 0, rearrangement = -1, period[kDesignPeriods] = {-1, -1, -1};
  ASSERT_EQ(
      std::sscanf(run.out.c_str(), "%d\nrearrangement %d\nperiod 0 %d\nperiod 1 %d\nperiod 2 %d",
                  &total, &rearrangement, &period[0], &period[1], &period[2]),
      5)
      << run.out;
  EXPECT_EQ(rearrangement, 0);
  EXPECT_GT(period[0], 0);
  EXPECT_EQ(total, period[0] + period[1] + period[2]);
}

TEST_F(RealSolver, CostCommandRejectsBadInput) {
  writeFile(workDir_ / "two.txt", twoProductInstance());
  writeFile(workDir_ / "broken.txt", "Distance between locations\nLOC\n1\t0\tx\n");
  writeFile(workDir_ / "infeasible.txt", twoProductInstance(0));
  const std::string plan = "'0 1 2 3 4 5 / 0 1 2 3 4 5 / 1 2 3 4 5 0'";
  struct Case {
    std::string arguments;
    int status;
    std::string out;               // exact standard output
    std::vector<std::string> err;  // each must appear on standard error
  };
  const Case cases[] = {
      {"cost --data two.txt 0 1 2 3 4 5 0 1 2 3 4 5 0 1 2 3 4",
       2,
       "",
       {"PLAN needs 18 machine numbers, got 17"}},
      {"cost --data two.txt 0 1 2 3 4 5 0 1 2 3 4 5 0 1 2 3 4 6", 2, "", {"PLAN number 18 is '6'"}},
      {"cost --data two.txt --fast " + plan, 2, "", {"not expected: --fast"}},
      {"cost " + plan + " --data", 2, "", {"--data: 1 required FILE missing"}},
      {"cost --data two.txt --jobs 0 " + plan, 2, "", {"--jobs: expected a whole number"}},
      // The reader names the file on standard error; the command adds nothing of its own.
      {"cost --data missing.txt " + plan, 1, "error in reading", {}},
      {"cost --data broken.txt " + plan,
       1,
       "",
       {"broken.txt:3: distances, row 1: expected a number, found 'x'"}},
      {"cost --data infeasible.txt " + plan,
       1,
       "none\nrearrangement 21\nperiod 0 none\nperiod 1 none\nperiod 2 none\n",
       {"period 0 has no objective value", "period 1 has no objective value",
        "period 2 has no objective value"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = runProgram(workDir_, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    for (const std::string& message : c.err)
      EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
}

// The fixture: 4 machines, 3 products, one period. Machine 1 alone makes product 1, and once in
// use takes a workload of 2128595605 to 2147483647, beside demands of 3e7 to 8e7. The transfer
// from product 1 to product 0 (27) leaves machine 1 for a machine that makes product 0 (machine
// 0 or 3); every location has one of those two at distance 10, so it costs at least 270. Machine
// 3 makes products 0 and 2 together, so the transfer from 0 to 2 costs nothing: 270 in all.
// GLPK's tolerances take this model as infeasible. With machine 1's capacityMax below its
// capacityMin it cannot be in use, product 1 has no machine and the model truly has no solution.
const fs::path kNearIntLimit = fs::path(MLAYOUT_FIXTURES) / "near_int_limit.txt";

std::string nearIntLimitText(bool feasible) {
  std::string text = readFile(kNearIntLimit);
  if (!feasible) {
    const size_t at = text.find("2\t2147483647");
    if (at != std::string::npos) text.replace(at, 12, "2\t2000000000");
  }
  return text;
}

TEST_F(RealSolver, NoSolutionNearTheIntLimitIsCheckedByTheDirectEvaluator) {
  struct Case {
    const char* name;
    bool feasible;
    const char* evaluator;
    bool cache;
    const char* note;  // on standard error, or "" for none
  };
  const char* const kNote =
      "period 0: the MILP found no solution, which its tolerances leave unproven with numbers "
      "above 1e6; the direct evaluator's exact optimum 270 is taken";
  const Case cases[] = {
      {"milp, cache on", true, "milp", true, kNote},
      {"milp, cache off", true, "milp", false, kNote},
      {"direct", true, "direct", true, ""},
      {"milp, no solution", false, "milp", true,
       "period 0 has no objective value: the solve found no solution; the plan costs 2147483647"},
      {"direct, no solution", false, "direct", false,
       "period 0 has no objective value: the solve found no solution; the plan costs 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(parseInstance(nearIntLimitText(c.feasible), "near", instance_, error)) << error;
    EvaluationSettings settings{c.cache};
    ASSERT_TRUE(Evaluator::parse(c.evaluator, settings.evaluator));
    useEvaluation(settings);
    // Twice: the second cost is answered by its row, or solved again, to the same cost.
    for (int round = 0; round < 2; ++round) {
      const PlanCost cost = costQuietly(LayoutPlan{PlanRow{0, 1, 2, 3}});
      EXPECT_EQ(cost.complete, c.feasible);
      EXPECT_EQ(cost.total, c.feasible ? 270 : kMaxCost);
      // The overturned verdict is told once; a model without a solution every time.
      const bool told = c.note[0] != '\0' && (round == 0 || !c.feasible);
      EXPECT_EQ(err_, told ? std::string(c.note) + "\n" : "");
    }
  }
}

TEST_F(RealSolver, CostCommandNearTheIntLimitGivesTheOptimumWithBothEvaluators) {
  writeFile(workDir_ / "near.txt", nearIntLimitText(true));
  for (const char* evaluator : {"milp", "direct"}) {
    for (const char* option : {"", "--no-cache "}) {
      SCOPED_TRACE(std::string(evaluator) + " " + option);
      const ProgramRun run = runProgram(workDir_, std::string("cost --data near.txt ") + option +
                                                      "--evaluator " + evaluator + " 0 1 2 3");
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, "270\nrearrangement 0\nperiod 0 270\n");
    }
  }
}

// Three machines that can all make the one product, three periods: no pair of products, no
// transfer, so a plan costs its rearrangement alone. Rearrangement costs 1, 2 and 4.
Instance threeByOneByThree() {
  Instance data = makeInstance(3, 1, 3);
  data.distance = {{0, 10, 20}, {10, 0, 10}, {20, 10, 0}};
  data.capable = {{1}, {1}, {1}};
  data.demand = {{5, 6, 7}};
  data.rearrangementCost = {1, 2, 4};
  data.capacityMax = {100, 100, 100};
  data.capacityMin = {0, 0, 0};
  return data;
}

// The cost command on data files of other sizes: PLAN is N x T machine numbers 0 to N - 1, the
// costs are those worked out by hand, one line per period, and a plan of other sizes is refused
// with a message that names the sizes.
TEST_F(RealSolver, CostCommandAtOtherSizes) {
  writeFile(workDir_ / "two.txt", instanceText(twoByTwoByTwo()));
  writeFile(workDir_ / "three.txt", instanceText(threeByOneByThree()));
  struct Case {
    const char* data;
    std::string plan;
    int status;
    std::string out;  // exact standard output
    std::string err;  // the first line on standard error
  };
  const Case cases[] = {
      // Row 0 1: 3 x 5 + 4 x 2 in period 0, 3 x 1 + 4 x 7 in period 1.
      {"two.txt", "0 1/0 1", 0, "54\nrearrangement 0\nperiod 0 23\nperiod 1 31\n", ""},
      // Row 1 0: 4 x 1 + 3 x 7 in period 1; both locations change.
      {"two.txt", "0 1/1 0", 0, "78\nrearrangement 30\nperiod 0 23\nperiod 1 25\n", ""},
      {"two.txt", "1,0,1,0", 0, "51\nrearrangement 0\nperiod 0 26\nperiod 1 25\n", ""},
      {"two.txt", "0 1 0", 2, "",
       "mlayout cost: PLAN needs 4 machine numbers, got 3 (2 periods of 2 machines)"},
      {"two.txt", "0 1 2 3 4 5 0 1 2 3 4 5 0 1 2 3 4 5", 2, "",
       "mlayout cost: PLAN needs 4 machine numbers, got 18 (2 periods of 2 machines)"},
      {"two.txt", "0 1/1 2", 2, "",
       "mlayout cost: PLAN number 4 is '2': machine numbers are 0 to 1"},
      // Locations 0 and 1 change before period 1, locations 1 and 2 before period 2.
      {"three.txt", "0 1 2/1 0 2/1 2 0", 0,
       "9\nrearrangement 9\nperiod 0 0\nperiod 1 0\nperiod 2 0\n", ""},
      {"three.txt", "0 1 2/1 0 2/1 2", 2, "",
       "mlayout cost: PLAN needs 9 machine numbers, got 8 (3 periods of 3 machines)"},
      {"three.txt", "0 1 2/1 0 3/1 2 0", 2, "",
       "mlayout cost: PLAN number 6 is '3': machine numbers are 0 to 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " " + c.plan);
    const ProgramRun run =
        runProgram(workDir_, std::string("cost --data ") + c.data + " '" + c.plan + "'");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
  }
  // One period: the plan is one row, and the message says so.
  writeFile(workDir_ / "one.txt", instanceText(makeInstance(2, 1, 1)));
  const ProgramRun one = runProgram(workDir_, "cost --data one.txt 0 1 0");
  EXPECT_EQ(one.status, 2);
  EXPECT_EQ(one.err.substr(0, one.err.find('\n')),
            "mlayout cost: PLAN needs 2 machine numbers, got 3 (1 period of 2 machines)");
}

// Plans whose models no other test here solves (the result cache lives as long as the test
// program): two share their first two rows.
const LayoutPlan kAheadA{PlanRow{0, 5, 4, 3, 2, 1}, PlanRow{5, 0, 4, 3, 2, 1},
                         PlanRow{4, 5, 0, 3, 2, 1}};
const LayoutPlan kAheadB{PlanRow{0, 5, 4, 3, 2, 1}, PlanRow{5, 0, 4, 3, 2, 1},
                         PlanRow{3, 4, 5, 0, 2, 1}};
const LayoutPlan kAheadC{PlanRow{2, 1, 0, 5, 4, 3}, PlanRow{1, 2, 0, 5, 4, 3},
                         PlanRow{0, 1, 2, 5, 4, 3}};

// A test of solving ahead: worker folders go to a temporary folder of the test's own.
class SolvingAhead : public RealSolver {
 protected:
  void SetUp() override {
    RealSolver::SetUp();
    fs::create_directory(workDir_ / "tmp");
    tmpdir_ = std::make_unique<ScopedEnvironmentVariable>("TMPDIR", (workDir_ / "tmp").string());
  }
  void TearDown() override {
    if (evaluation_) evaluation_->endSolvingAhead();
    tmpdir_.reset();
    RealSolver::TearDown();
  }

  // The cost of a plan solved in this process by an evaluation with the cache off, so that
  // nothing is kept.
  int referenceCost(const LayoutPlan& plan) {
    useEvaluation(EvaluationSettings{false});
    const PlanCost cost = costQuietly(plan);
    EXPECT_TRUE(cost.complete) << err_;
    return cost.total;
  }

  std::unique_ptr<ScopedEnvironmentVariable> tmpdir_;
};

TEST_F(SolvingAhead, EveryEvaluationOfTheGroupFindsItsAnswer) {
  const std::vector<LayoutPlan> group = {kAheadA, kAheadB, kAheadA};
  const int costA = referenceCost(kAheadA);
  const int costB = referenceCost(kAheadB);
  struct Case {
    const char* name;
    bool cache;
    long long solvedAhead;  // models of the group: 4 distinct, 9 reads
  };
  // Without the cache first: its one-use answers leave nothing in the cache.
  const Case cases[] = {{"cache off: one answer per read", false, 9},
                        {"cache on: one answer per model", true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useEvaluation(EvaluationSettings{c.cache});
    evaluation_->beginSolvingAhead(3, 3);
    const SolverStats before = evaluation_->solver().solverStats();
    evaluation_->solvePlansAhead(group, {});
    const long long ahead = evaluation_->answersAhead();
    EXPECT_EQ(ahead, c.solvedAhead);
    EXPECT_EQ(evaluation_->solver().solverStats().solved, before.solved);
    for (const LayoutPlan& plan : group) {
      const PlanCost cost = costQuietly(plan);
      EXPECT_EQ(err_, "");
      EXPECT_EQ(cost.total, plan == kAheadA ? costA : costB);
    }
    EXPECT_EQ(evaluation_->solver().solverStats().solved, before.solved);
    // Without the cache the evaluations write every model here; with it, the answers come by
    // period and row and only the first model is written. The workers wrote theirs in their
    // own folders.
    ModelTexts texts(instance_);
    EXPECT_EQ(readFile(workDir_ / "model.lp"), periodModelText(texts, kAheadA, c.cache ? 0 : 2));
    // Announced again once all is used: nothing more to solve with the cache, everything again
    // without it.
    evaluation_->solvePlansAhead({kAheadB}, {});
    EXPECT_EQ(evaluation_->answersAhead() - ahead, c.cache ? 0 : 3);
    costQuietly(kAheadB);
    EXPECT_FALSE(fs::is_empty(workDir_ / "tmp"));
    evaluation_->endSolvingAhead();
    EXPECT_TRUE(fs::is_empty(workDir_ / "tmp"));
  }
}

TEST_F(SolvingAhead, ModelsOfLostWorkersAreSolvedByTheEvaluation) {
  const int cost = referenceCost(kAheadC);
  EvaluationSettings settings;
  // Every worker ends itself when it is handed its first model.
  settings.workerTaskLimit = 0;
  useEvaluation(settings);
  SolverStats before;
  std::string lost;
  {
    evaluation_->beginSolvingAhead(2, 1);
    before = evaluation_->solver().solverStats();
    CapturedOutput captured(Streams::err);
    evaluation_->solvePlansAhead({kAheadC}, {});
    lost = captured.err();
  }
  EXPECT_EQ(evaluation_->solver().solverStats().ahead, before.ahead);
  // One line per model: "worker N exited with status 3; its model is solved in this process".
  const std::string line = " exited with status 3; its model is solved in this process\n";
  size_t messages = 0;
  for (size_t at = lost.find(line); at != std::string::npos; at = lost.find(line, at + 1))
    ++messages;
  EXPECT_EQ(messages, 3u) << lost;
  EXPECT_EQ(lost.rfind("worker ", 0), 0u) << lost;

  const PlanCost solved = costQuietly(kAheadC);
  EXPECT_EQ(err_, "");
  EXPECT_EQ(solved.total, cost);
  EXPECT_EQ(evaluation_->solver().solverStats().solved - before.solved, 3);
  evaluation_->endSolvingAhead();
  EXPECT_TRUE(fs::is_empty(workDir_ / "tmp"));
}

TEST_F(SolvingAhead, CostWithWorkersPrintsWhatItPrintsWithout) {
  writeFile(workDir_ / "two.txt", twoProductInstance());
  fs::copy_file(MLAYOUT_EXAMPLE, workDir_ / "DATA32_1.txt");
  const char* const plans[] = {"'0 1 2 3 4 5 / 0 1 2 3 4 5 / 1 2 3 4 5 0' --data two.txt",
                               "'4 2 0 5 1 3 / 2 4 0 5 3 1 / 2 4 0 5 1 3'"};
  for (const char* plan : plans) {
    for (const char* cache : {"", "--no-cache "}) {
      SCOPED_TRACE(std::string(cache) + plan);
      const ProgramRun alone = runProgram(workDir_, std::string("cost --jobs 1 ") + cache + plan);
      const ProgramRun workers = runProgram(workDir_, std::string("cost --jobs 3 ") + cache + plan);
      EXPECT_EQ(alone.status, 0) << alone.err;
      EXPECT_EQ(workers.status, 0) << workers.err;
      EXPECT_EQ(workers.out, alone.out);
      EXPECT_EQ(workers.err, "");
      EXPECT_TRUE(fs::is_empty(workDir_ / "tmp"));
    }
  }
}

}  // namespace
