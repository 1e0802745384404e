/*
 * Checks the plan evaluator against a fake solver whose answers are scripted period by period, so
 * that costs, solver calls, messages and records can be compared with exact expected values. The
 * fixture joins a working folder, an instance, the fake, a collecting console and two observers
 * into one run, and startFresh rebuilds that run for cases that need their own. A test scripts the
 * fake, then goes through evaluateCapturing for an evaluation that counts and is recorded, or
 * through costCapturing for a bare cost with per-period detail. Both leave the console text and
 * standard error of the last call in out_ and err_. Changes to the instance or the cache setting
 * have to come before startFresh, because the evaluation is built there.
 */
#include "eval/evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "data/instance.h"
#include "eval/evaluation_records.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "support/captured_output.h"
#include "support/collected_console.h"
#include "support/example_instance.h"
#include "support/fake_solver.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Row index is the period and position in the row is the location, so r1[4] is the machine at
// location 4 in period 1.
LayoutPlan planOf(PlanRow r0, PlanRow r1, PlanRow r2) { return LayoutPlan{r0, r1, r2}; }

const PlanRow kIdentity = {0, 1, 2, 3, 4, 5};

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". An empty part still ends, with the text's length plus one as the count.
size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

FakeAnswer objective(double value) { return answerWithObjective(value); }
FakeAnswer slowSolve(int milliseconds) {
  FakeAnswer p;
  p.solveMilliseconds = milliseconds;
  return p;
}
// The objective is set to 5 before the change is applied, so a failed period whose status was
// ignored would show up as 5 in the cost. Only lambdas without captures convert to this function
// pointer.
FakeAnswer failing(void (*change)(FakeAnswer&)) {
  FakeAnswer p;
  p.objective = 5;
  change(p);
  return p;
}

std::vector<std::string> calls(std::initializer_list<const char*> names) {
  return std::vector<std::string>(names.begin(), names.end());
}

// Builds the call list expected when the same sequence runs once per period; zero times gives an
// empty list.
std::vector<std::string> repeated(const std::vector<std::string>& period, int times) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), period.begin(), period.end());
  return all;
}

// Every test runs in a fresh working directory with the bundled example instance loaded, a fresh
// evaluation of it (its state at the start of a run) and an unscripted fake solver. The
// evaluation keeps no costs (the cache off): every evaluation solves every period, the sequence
// these tests follow call by call; PeriodAnswers below tests the costs kept with it on.
class PlanEvaluation : public ::testing::Test {
 protected:
  // A failed ASSERT here leaves SetUp early and the test body is then skipped, while TearDown
  // still runs. The instance is a member of the fixture, so a test can alter it without changing
  // what the next test loads.
  void SetUp() override {
    ASSERT_EQ(bundledExample().status, ReadStatus::ok);
    instance_ = bundledExample().data;
    tempDir_ = makeScratchFolder("mlayout-eval");
    ASSERT_FALSE(tempDir_.empty());
    startFresh("run");
  }

  // The order matters: the evaluation goes first, then the process leaves the working folder, and
  // only then is the tree that held it removed.
  void TearDown() override {
    evaluation_.reset();
    inWorkDir_.reset();
    removeScratchFolder(tempDir_);
  }

  // Moves to a new empty working directory with a new evaluation of the instance as it stands
  // and a reset fake, for table cases that each need a run of their own.
  void startFresh(const std::string& name) {
    workDir_ = tempDir_ / name;
    fs::create_directory(workDir_);
    // The old guard must be gone before the new one is made. Otherwise the new guard would enter
    // its folder first, and the old one, destroyed by the assignment, would move the process
    // straight back out.
    inWorkDir_.reset();
    inWorkDir_ = std::make_unique<ScopedWorkingFolder>(workDir_);
    ASSERT_TRUE(inWorkDir_->entered());
    // The old evaluation points at the fake, so it is dropped before the fake is cleared for the
    // next run.
    evaluation_.reset();
    fakeSolver.reset();
    EvaluationSettings settings;
    settings.cache = cache_;
    settings.solver = &fakeSolver;
    evaluation_ = std::make_unique<Evaluation>(instance_, settings);
    // The run's records of its evaluations, as the program adds them.
    evaluation_->addObserver(bestEver_);
    // Added after the best-ever record: the tests below expect the best-plan listing ahead of the
    // time lines in the console text.
    evaluation_->addObserver(timeLog_);
  }

  EvaluationState& state() { return evaluation_->state; }

  // Runs evaluatePlan with its console lines and standard error taken; nothing goes to standard
  // output itself.
  int evaluateCapturing(const LayoutPlan& plan) {
    // Evaluation lines are expected on the injected console, so text on the real standard output
    // fails the test even if the cost is right. out_ and err_ are overwritten by each call and
    // describe only the latest one.
    CapturedOutput captured;
    const int cost = evaluation_->evaluatePlan(plan);
    EXPECT_EQ(captured.out(), "");
    out_ = console_.take();
    err_ = captured.err();
    return cost;
  }

  // Same capturing around costPlan, which returns the rearrangement, the period costs and the
  // solved flags instead of a single number, and leaves the run's counters and records as they
  // were.
  PlanCost costCapturing(const LayoutPlan& plan) {
    CapturedOutput captured;
    const PlanCost cost = evaluation_->costPlan(plan);
    EXPECT_EQ(captured.out(), "");
    out_ = console_.take();
    err_ = captured.err();
    return cost;
  }

  // Despite its extension the log is plain text, one number with two decimals per entry followed
  // by a tab and a line break.
  std::string timeLog() const { return readFile(workDir_ / "Fitness_Time.xls"); }

  Instance instance_;
  // Read only by startFresh, so a test that sets it must call startFresh afterwards.
  bool cache_ = false;
  FakeSolver fakeSolver;
  // Declared before the two records, which are constructed with it, and all three before the
  // evaluation that observes through them. Members are destroyed in reverse order, so the
  // evaluation cannot outlive its fake solver or its observers.
  CollectedConsole console_;
  BestEverRecord bestEver_{console_};
  TimeLog timeLog_{console_};
  std::unique_ptr<Evaluation> evaluation_;
  fs::path tempDir_;
  fs::path workDir_;
  std::unique_ptr<ScopedWorkingFolder> inWorkDir_;  // the folder the test began in, when it ends
  std::string out_;
  std::string err_;
};

// With the cache on, a period found before is answered by its period and row: no environment, no
// model written. The first evaluation writes its first model whatever the cache holds, and a
// period without an objective value is solved again every time, with its message.
TEST_F(PlanEvaluation, PeriodsFoundBeforeAreAnsweredWithoutAModel) {
  cache_ = true;
  startFresh("cached");
  const LayoutPlan plan = planOf(kIdentity, {5, 4, 3, 2, 1, 0}, {1, 0, 2, 3, 5, 4});
  fakeSolver.answer.hashed = true;
  // Three periods with nothing kept yet, hence three environments.
  const int first = evaluateCapturing(plan);
  EXPECT_EQ(fakeSolver.environmentsOpened, 3u);

  // The same plan, and one that shares its rows in periods 0 and 2: nothing solved for the first,
  // one period for the second.
  fs::remove(workDir_ / "model.lp");
  // The model file was removed just above, so its absence after this call shows that no period was
  // written out, not merely that nothing was solved.
  EXPECT_EQ(evaluateCapturing(plan), first);
  EXPECT_EQ(fakeSolver.environmentsOpened, 3u);
  EXPECT_FALSE(fs::exists(workDir_ / "model.lp"));
  // Only period 1 differs. The identity row was already solved, but for period 0, and a kept cost
  // belongs to a period and row together, so period 1 needs a fourth environment.
  const LayoutPlan other = planOf(kIdentity, kIdentity, {1, 0, 2, 3, 5, 4});
  evaluateCapturing(other);
  EXPECT_EQ(fakeSolver.environmentsOpened, 4u);
  ModelTexts texts(instance_);
  EXPECT_EQ(fakeSolver.modelsRead.back(), periodModelText(texts, other, 1));
  // Evaluations answered from kept costs count and are logged like the others: three calls, three
  // log entries.
  EXPECT_EQ(state().evaluationCount, 3);
  EXPECT_EQ(countOf(timeLog(), "\t\n"), 3u);

  // No objective value: solved (and said) again at every evaluation.
  fakeSolver.answer.objectiveStatus = 1;
  // Period 1 with the identity row and period 2 are known from the plans above, so only period 0
  // is solved. It fails in both rounds and is not kept, which takes the environments from 4 to 6.
  const LayoutPlan unsolved = planOf({2, 1, 0, 3, 4, 5}, kIdentity, {1, 0, 2, 3, 5, 4});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(evaluateCapturing(unsolved), kMaxCost);
    EXPECT_EQ(countOf(err_, "period 0 has no objective value"), 1u) << err_;
  }
  EXPECT_EQ(fakeSolver.environmentsOpened, 6u);
}

TEST_F(PlanEvaluation, SolvesEachPeriodWithAFreshEnvironmentAndAFreshModel) {
  const LayoutPlan plan = planOf(kIdentity, {5, 4, 3, 2, 1, 0}, {1, 0, 2, 3, 5, 4});
  evaluateCapturing(plan);

  // Equality of the whole call list also fixes the order: each period runs through its complete
  // sequence before the next one starts.
  EXPECT_EQ(fakeSolver.calls, repeated(successfulSolveCalls(), 3));
  EXPECT_EQ(fakeSolver.openEnvironments, 0);
  EXPECT_EQ(fakeSolver.openProblems, 0);
  ModelTexts texts(instance_);
  ASSERT_EQ(fakeSolver.modelsRead.size(), 3u);
  for (int s = 0; s < instance_.periods; ++s) {
    SCOPED_TRACE("period " + std::to_string(s));
    EXPECT_EQ(fakeSolver.modelsRead[s], periodModelText(texts, plan, s));
  }
  // All periods write to the same file name, so what remains on disk is the model of the last
  // period.
  EXPECT_EQ(readFile(workDir_ / "model.lp"), periodModelText(texts, plan, 2));
}

TEST_F(PlanEvaluation, CostIsRearrangementPlusTruncatedOptima) {
  struct Case {
    double objective[kDesignPeriods];
    int periods[kDesignPeriods];
  };
  const Case cases[] = {
      {{1234.9999, -0.5, 7.0}, {1234, 0, 7}},
      {{99.999999, 0.9999, -1.5}, {99, 0, -1}},
      {{0.0, 1e-12, 2147483646.7}, {0, 0, 2147483646}},
  };
  // Locations 0 and 1 change from period 0 to 1: rearrangement 52 + 56.
  const LayoutPlan plan = planOf(kIdentity, {1, 0, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.objective[0]) + ", " + std::to_string(c.objective[1]) + ", " +
                 std::to_string(c.objective[2]));
    fakeSolver.reset(
        {objective(c.objective[0]), objective(c.objective[1]), objective(c.objective[2])});
    const PlanCost cost = costCapturing(plan);
    ASSERT_TRUE(cost.complete);
    EXPECT_EQ(cost.rearrangement, 108);
    // Summed in a wider type because the third case reaches 108 + 2147483646, which is past the
    // largest int and must come back as kMaxCost.
    long long expected = 108;
    for (int s = 0; s < instance_.periods; ++s) {
      EXPECT_TRUE(cost.solved[s]);
      EXPECT_EQ(cost.period[s], c.periods[s]);
      expected += c.periods[s];
    }
    EXPECT_EQ(cost.total, expected > kMaxCost ? kMaxCost : expected);
    EXPECT_EQ(err_, "");
  }
}

TEST_F(PlanEvaluation, RearrangementCountsChangesBetweenNeighbouringPeriods) {
  // Example instance: rearrangement costs by location 52, 56, 67, 44, 28, 25.
  struct Case {
    const char* name;
    LayoutPlan plan;
    int rearrangement;
  };
  // The charge depends on the location and on whether its entry differs from the period before,
  // not on which machine moves in. In the last case all six locations change once for 272, then
  // location 5 alone changes again for 25, giving 297.
  const Case cases[] = {
      {"three equal rows", planOf({3, 1, 4, 0, 5, 2}, {3, 1, 4, 0, 5, 2}, {3, 1, 4, 0, 5, 2}), 0},
      {"swap between periods 0 and 1 only",
       planOf(kIdentity, {1, 0, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5}), 52 + 56},
      {"a, b, a on location 5 pays twice", planOf(kIdentity, {0, 1, 2, 3, 5, 4}, kIdentity),
       2 * (28 + 25)},
      {"a, a, b on location 5 pays once: period 2 is not compared with period 0",
       planOf(kIdentity, kIdentity, {0, 1, 2, 3, 5, 4}), 28 + 25},
      {"every location changes twice", planOf(kIdentity, {1, 2, 3, 4, 5, 0}, kIdentity),
       2 * (52 + 56 + 67 + 44 + 28 + 25)},
      {"repeated machine numbers",
       planOf({0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 0}),
       (52 + 56 + 67 + 44 + 28 + 25) + 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An unscripted fake adds nothing to the cost, so the returned cost is the rearrangement
    // alone.
    fakeSolver.reset();
    const int cost = evaluateCapturing(c.plan);
    EXPECT_EQ(cost, c.rearrangement);
  }
}

TEST_F(PlanEvaluation, CountsEveryCallAndEveryLoggedDuration) {
  // Answers are used up one per period over successive evaluations: the second entry fails period
  // 1 of the first evaluation, the seventh fails period 0 of the third. Both evaluations still
  // have to raise the two counters.
  fakeSolver.reset({{},
                    failing([](FakeAnswer& p) { p.mipoptStatus = 1; }),
                    {},
                    {},
                    {},
                    {},
                    failing([](FakeAnswer& p) { p.readStatus = 1; })});
  for (int n = 1; n <= 3; ++n) {
    evaluateCapturing(planOf(kIdentity, kIdentity, kIdentity));
    EXPECT_EQ(state().evaluationCount, n);
    EXPECT_EQ(state().milpSolveCount, n);
  }

  // A folder under the log's name makes the append fail. The evaluation still counts as the
  // fourth, but the solve count and the seconds advance only with a logged duration, so they stay
  // where they were.
  fs::remove(workDir_ / "Fitness_Time.xls");
  fs::create_directory(workDir_ / "Fitness_Time.xls");
  const double secondsBefore = state().milpSeconds;
  evaluateCapturing(planOf(kIdentity, kIdentity, kIdentity));
  EXPECT_EQ(state().evaluationCount, 4);
  EXPECT_EQ(state().milpSolveCount, 3);
  EXPECT_EQ(state().milpSeconds, secondsBefore);
}

TEST_F(PlanEvaluation, LogsEachDurationToTheTimeLogAndTheConsole) {
  // The second evaluation's solves take at least 60 ms, so its duration is visible.
  fakeSolver.reset({{}, {}, {}, slowSolve(30), {}, slowSolve(30)});
  const LayoutPlan plan = planOf(kIdentity, kIdentity, kIdentity);
  const std::regex timeLines("\n A sinle fitness evaluation = ([0-9]+\\.[0-9]{3}) seconds\n");
  std::smatch console;
  double printed[2];
  for (int n = 0; n < 2; ++n) {
    evaluateCapturing(plan);
    // The first evaluation records a best before its time lines; the second, equal in cost,
    // prints only the time lines.
    const std::string timePart = n == 0 ? out_.substr(out_.rfind("\n\n") + 1) : out_;
    ASSERT_TRUE(std::regex_match(timePart, console, timeLines)) << out_;
    // Converted at once, since the match refers to timePart, which is gone after this pass.
    printed[n] = std::stod(console[1].str());
  }

  const std::string log = timeLog();
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(log, m, std::regex("([0-9]+\\.[0-9]{2})\t\n ([0-9]+\\.[0-9]{2})\t\n ")))
      << log;
  EXPECT_GE(std::stod(m[2].str()), 0.06);
  // The log has two decimals and the console three. Both round the same duration, so they can
  // differ by up to 0.005, and the rest of the tolerance covers floating-point error.
  for (int n = 0; n < 2; ++n) EXPECT_NEAR(std::stod(m[n + 1].str()), printed[n], 0.0051);
  // Each printed value may be off by 0.0005, so the sum of two may be off by 0.001.
  EXPECT_NEAR(state().milpSeconds, printed[0] + printed[1], 0.0011);
}

// A quiet console shows neither the best-ever listing nor the time lines; the records are kept
// all the same.
TEST_F(PlanEvaluation, AQuietConsoleShowsNoEvaluationLinesAndTheRecordsAreKept) {
  struct Case {
    const char* name;
    bool detail;
  };
  const Case cases[] = {{"detailed", true}, {"quiet", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startFresh(c.name);
    console_.setDetail(c.detail);
    fakeSolver.reset({objective(1), objective(2), objective(3)});
    EXPECT_EQ(evaluateCapturing(planOf(kIdentity, kIdentity, kIdentity)), 6);
    // rfind with position 0 looks only at the start of the text, so this is a prefix test. Its
    // result is compared with the detail flag, which covers both the shown and the hidden case.
    EXPECT_EQ(out_.rfind("alg_best_fitness = 6\n", 0) == 0, c.detail) << out_;
    EXPECT_EQ(out_.find("\n A sinle fitness evaluation = ") != std::string::npos, c.detail) << out_;
    if (!c.detail) {
      EXPECT_EQ(out_, "");
    }
    EXPECT_EQ(state().bestEverCost, 6);
    EXPECT_EQ(state().milpSolveCount, 1);
    EXPECT_TRUE(std::regex_match(timeLog(), std::regex("[0-9]+\\.[0-9]{2}\t\n "))) << timeLog();
  }
  console_.setDetail(true);
}

TEST_F(PlanEvaluation, KeepsTheFirstOfEqualBestPlans) {
  const LayoutPlan first = planOf(kIdentity, kIdentity, kIdentity);
  const LayoutPlan equal = planOf({5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0});
  const LayoutPlan better = planOf({2, 1, 0, 3, 4, 5}, {2, 1, 0, 3, 4, 5}, {2, 1, 0, 3, 4, 5});
  // Three answers per plan. Each plan repeats one row and so has no rearrangement: the sums are
  // 60, 60 and 59, the last from 59.9 cut to 59.
  fakeSolver.reset({objective(10),
                    objective(20),
                    objective(30),
                    objective(30),
                    objective(20),
                    objective(10),
                    objective(59.9),
                    {},
                    {}});

  EXPECT_EQ(evaluateCapturing(first), 60);
  EXPECT_EQ(state().bestEverCost, 60);
  EXPECT_EQ(state().bestEverPlan, first);
  EXPECT_EQ(out_.substr(0, out_.find("\n A sinle")),
            "alg_best_fitness = 60\n"
            "Alg_Best Sequence =\n"
            "0\t1\t2\t3\t4\t5\t\n0\t1\t2\t3\t4\t5\t\n0\t1\t2\t3\t4\t5\t\n\n");

  // An equal cost does not replace the best plan and prints no listing; only a strictly lower cost
  // does.
  EXPECT_EQ(evaluateCapturing(equal), 60);
  EXPECT_EQ(state().bestEverPlan, first);
  EXPECT_EQ(out_.find("alg_best_fitness"), std::string::npos);

  EXPECT_EQ(evaluateCapturing(better), 59);
  EXPECT_EQ(state().bestEverCost, 59);
  EXPECT_EQ(state().bestEverPlan, better);
  EXPECT_EQ(out_.rfind("alg_best_fitness = 59\nAlg_Best Sequence =\n2\t1\t0\t", 0), 0u) << out_;
}

TEST_F(PlanEvaluation, APeriodWithoutObjectiveMakesThePlanCostTheLargestCost) {
  struct Case {
    const char* name;
    FakeAnswer period1;
    std::vector<std::string> period1Calls;
    std::vector<std::string> messages;  // each must appear on standard error
  };
  // A failed read, a failed optimisation or a missing solution still gives the same call sequence
  // as a successful solve, including the calls that release the problem and the environment.
  const std::vector<std::string> full = successfulSolveCalls();
  // Without a problem there is nothing to read, solve or free, but the environment that was opened
  // must still be closed.
  const std::vector<std::string> noProblem =
      calls({"CPXopenCPLEX", "CPXsetintparam 1035 0", "CPXsetintparam 1067 0",
             "CPXsetintparam 1030 1", "CPXcreateprob model.lp", "CPXcloseCPLEX"});
  const Case cases[] = {
      {"model not read",
       failing([](FakeAnswer& p) { p.readStatus = 1; }),
       full,
       {"CPXreadprob failed.\n", "period 1 has no objective value: the model could not be read"}},
      {"optimisation failed",
       failing([](FakeAnswer& p) { p.mipoptStatus = 3; }),
       full,
       {"CPXmipopt failed.\n", "period 1 has no objective value: the optimisation failed"}},
      {"no solution",
       failing([](FakeAnswer& p) { p.objectiveStatus = 1; }),
       full,
       {"period 1 has no objective value: the solve found no solution"}},
      {"objective not a number",
       objective(std::nan("")),
       full,
       {"period 1 has no objective value: the objective value is not a finite number"}},
      {"no environment",
       failing([](FakeAnswer& p) { p.openFails = true; }),
       calls({"CPXopenCPLEX"}),
       {"period 1 has no objective value: no solver environment (status 1)"}},
      {"no problem",
       failing([](FakeAnswer& p) { p.createFails = true; }),
       noProblem,
       {"period 1 has no objective value: no solver problem could be created"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startFresh(c.name);
    // The failure sits in the middle period, so the expected calls show that period 2 is still
    // solved after it, and the messages that neighbouring periods are not blamed.
    const std::vector<FakeAnswer> script = {objective(1), c.period1, objective(2)};
    fakeSolver.reset(script);
    const int cost = evaluateCapturing(planOf(kIdentity, kIdentity, kIdentity));
    EXPECT_EQ(cost, kMaxCost);
    EXPECT_EQ(state().evaluationCount, 1);
    EXPECT_EQ(state().milpSolveCount, 1);
    // The best cost starts at kMaxCost, and a failed plan costs exactly that, so it is not an
    // improvement: the best plan stays all zeros and no listing is printed.
    EXPECT_EQ(state().bestEverCost, kMaxCost);
    EXPECT_EQ(state().bestEverPlan, zeroPlan(kDesignMachines, kDesignPeriods));
    EXPECT_EQ(out_.find("alg_best_fitness"), std::string::npos);
    std::vector<std::string> expected = full;
    expected.insert(expected.end(), c.period1Calls.begin(), c.period1Calls.end());
    expected.insert(expected.end(), full.begin(), full.end());
    EXPECT_EQ(fakeSolver.calls, expected);
    EXPECT_EQ(fakeSolver.openEnvironments, 0);
    EXPECT_EQ(fakeSolver.openProblems, 0);
    for (const std::string& message : c.messages)
      EXPECT_NE(err_.find(message), std::string::npos) << err_;
    EXPECT_EQ(err_.find("period 0"), std::string::npos) << err_;
    EXPECT_EQ(err_.find("period 2"), std::string::npos) << err_;
    // One line per expected message, so extra output on standard error fails the case too.
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), static_cast<long>(c.messages.size()))
        << err_;

    // The evaluation above used up the script, so it is loaded again for the detailed cost.
    fakeSolver.reset(script);
    const PlanCost detail = costCapturing(planOf(kIdentity, kIdentity, kIdentity));
    EXPECT_FALSE(detail.complete);
    EXPECT_TRUE(detail.solved[0]);
    EXPECT_TRUE(detail.solved[2]);
    EXPECT_FALSE(detail.solved[1]);
  }
}

// In the search the first model file that cannot be written ends the evaluation with the
// writer's message alone, logs nothing and stops every later evaluation; the cost of a plan for
// the cost command still tries and reports each period.
TEST_F(PlanEvaluation, AModelThatCannotBeWrittenIsNeverRead) {
  struct Case {
    const char* name;
    void (*block)(const fs::path& model);
    const char* reason;
  };
  const Case cases[] = {
      {"a folder in its place", [](const fs::path& model) { fs::create_directory(model); },
       "Is a directory"},
      {"a link in its place",
       [](const fs::path& model) {
         // The link's target is relative and resolves in the folder that holds the link. The file
         // has known content so that a write through the link would be noticed at the end.
         writeFile(model.parent_path() / "target.txt", "the target\n");
         fs::create_symlink("target.txt", model);
       },
       "it is a symbolic link, and files are never written through links"},
  };
  const std::string writerLine = "model.lp: cannot create the model file: ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startFresh(c.name);
    c.block(workDir_ / "model.lp");
    const LayoutPlan plan = planOf(kIdentity, kIdentity, kIdentity);
    EXPECT_EQ(evaluateCapturing(plan), kMaxCost);
    // The environment is opened before the model is written, so one open and one close remain.
    // Periods 1 and 2 are not attempted.
    EXPECT_EQ(fakeSolver.calls, calls({"CPXopenCPLEX", "CPXcloseCPLEX"}));
    EXPECT_EQ(err_, writerLine + c.reason + "\n");
    EXPECT_EQ(out_, "");
    EXPECT_TRUE(state().modelFileFailed);
    EXPECT_EQ(state().evaluationCount, 1);
    EXPECT_EQ(state().milpSolveCount, 0);
    EXPECT_EQ(state().bestEverCost, kMaxCost);
    EXPECT_FALSE(fs::exists(workDir_ / "Fitness_Time.xls"));

    // Every later evaluation gives up at once.
    fakeSolver.reset();
    // The flag set by the first failure makes the call return before it counts, solves or reports.
    EXPECT_EQ(evaluateCapturing(plan), kMaxCost);
    EXPECT_TRUE(fakeSolver.calls.empty());
    EXPECT_EQ(err_, "");
    EXPECT_EQ(state().evaluationCount, 1);

    fakeSolver.reset();
    // costPlan does not heed that flag: it tries all three periods, each opening and closing an
    // environment and giving its own message.
    const PlanCost detail = costCapturing(plan);
    EXPECT_TRUE(detail.modelNotWritten);
    EXPECT_FALSE(detail.complete);
    EXPECT_EQ(fakeSolver.calls, repeated(calls({"CPXopenCPLEX", "CPXcloseCPLEX"}), 3));
    for (int s = 0; s < instance_.periods; ++s) {
      const std::string line =
          "period " + std::to_string(s) + " has no objective value: model.lp could not be written";
      EXPECT_NE(err_.find(line), std::string::npos) << err_;
    }
    EXPECT_EQ(countOf(err_, writerLine), 3u);
  }
  EXPECT_EQ(readFile(tempDir_ / "a link in its place" / "target.txt"), "the target\n");
}

TEST_F(PlanEvaluation, ATimeLogThatCannotBeWrittenKeepsTheCostAndTheBestAndStopsTheRest) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& log);
  };
  const Case cases[] = {
      {"the log is a directory", [](const fs::path& log) { fs::create_directory(log); }},
      {"the log is a link", [](const fs::path& log) { fs::create_symlink("/dev/full", log); }},
  };
  // Matched to the cases by index, so the two arrays must keep the same order and length.
  const char* const reasons[] = {
      "Is a directory", "it is a symbolic link, and files are never written through links"};
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.name);
    startFresh(c.name);
    c.prepare(workDir_ / "Fitness_Time.xls");
    fakeSolver.reset({objective(4), objective(5), objective(6)});
    const LayoutPlan plan = planOf({1, 0, 2, 3, 4, 5}, kIdentity, kIdentity);
    // Locations 0 and 1 change between periods 0 and 1 for 108, and the optima add 4 + 5 + 6,
    // giving 123. The failed log does not spoil this cost.
    EXPECT_EQ(evaluateCapturing(plan), 52 + 56 + 15);
    EXPECT_EQ(err_, std::string("Yazma Hatasi\nFitness_Time.xls: cannot append to the result "
                                "file: ") +
                        reasons[n] + "\n");
    EXPECT_EQ(out_.find("A sinle"), std::string::npos) << out_;
    EXPECT_EQ(out_.rfind("alg_best_fitness = 123\n", 0), 0u) << out_;
    EXPECT_EQ(state().bestEverCost, 123);
    EXPECT_EQ(state().bestEverPlan, plan);
    EXPECT_EQ(state().evaluationCount, 1);
    // The evaluation was counted, but its duration was not logged, so neither the solve count nor
    // the seconds move.
    EXPECT_EQ(state().milpSolveCount, 0);
    EXPECT_EQ(state().milpSeconds, 0.0);
    // The run cannot keep its record: the evaluations stop here, without a word more.
    EXPECT_TRUE(state().timeLogFailed);
    EXPECT_TRUE(state().stopped());
    EXPECT_EQ(evaluateCapturing(plan), kMaxCost);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(state().evaluationCount, 1);
  }
}

TEST_F(PlanEvaluation, LargeOptimaSaturateAtTheLargestCost) {
  struct Case {
    double objective[kDesignPeriods];
    int periods[kDesignPeriods];
    int total;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Two limits apply in turn: each optimum is clamped to the int range, then the total is capped.
  // An optimum of kMaxCost - 108 plus 108 lands exactly on the cap, one less gives kMaxCost - 1.
  // In the negative case the 108 is added after clamping, so the total lies 108 above the smallest
  // int.
  const Case cases[] = {
      // The plan below has rearrangement 52 + 56 = 108.
      {{2e9, 2e9, 2e9}, {2000000000, 2000000000, 2000000000}, kMaxCost},
      {{3e10, 0, 0}, {kMaxCost, 0, 0}, kMaxCost},
      {{1e300, 1, 1}, {kMaxCost, 1, 1}, kMaxCost},
      {{2147483647.0 - 108.0, 0, 0}, {kMaxCost - 108, 0, 0}, kMaxCost},
      {{2147483647.0 - 109.0, 0, 0}, {kMaxCost - 109, 0, 0}, kMaxCost - 1},
      {{-3e10, 0, 0},
       {std::numeric_limits<int>::min(), 0, 0},
       std::numeric_limits<int>::min() + 108},
  };
  const LayoutPlan plan = planOf(kIdentity, {1, 0, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.objective[0]));
    fakeSolver.reset(
        {objective(c.objective[0]), objective(c.objective[1]), objective(c.objective[2])});
    const PlanCost cost = costCapturing(plan);
    EXPECT_TRUE(cost.complete);
    for (int s = 0; s < instance_.periods; ++s) EXPECT_EQ(cost.period[s], c.periods[s]);
    EXPECT_EQ(cost.total, c.total);
  }
  // Infinity is not clamped like 1e300: it is no finite number, so the period has no value and the
  // whole plan costs kMaxCost.
  fakeSolver.reset({objective(inf), {}, {}});
  EXPECT_EQ(costCapturing(plan).total, kMaxCost);
}

TEST_F(PlanEvaluation, LargeRearrangementCostsSaturateAtTheLargestCost) {
  // One such charge fits in an int but two, 4000000000, do not. That is why the third case repeats
  // machine 4: a swap would change two locations, while this changes location 5 alone.
  for (int u = 0; u < instance_.machines; ++u) instance_.rearrangementCost[u] = 2000000000;
  startFresh("large rearrangement costs");
  struct Case {
    const char* name;
    LayoutPlan plan;
    int rearrangement;
  };
  const Case cases[] = {
      {"no change", planOf(kIdentity, kIdentity, kIdentity), 0},
      {"two locations change once", planOf(kIdentity, kIdentity, {1, 0, 2, 3, 4, 5}), kMaxCost},
      {"location 5 changes once",
       planOf({0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 4}), 2000000000},
      {"every location changes twice", planOf(kIdentity, {1, 2, 3, 4, 5, 0}, kIdentity), kMaxCost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakeSolver.reset({objective(100), objective(0), objective(0)});
    const PlanCost cost = costCapturing(c.plan);
    EXPECT_EQ(cost.rearrangement, c.rearrangement);
    // Widened before the addition, since kMaxCost + 100 would overflow an int.
    const long long expected = static_cast<long long>(c.rearrangement) + 100;
    EXPECT_EQ(cost.total, expected > kMaxCost ? kMaxCost : expected);
  }
}

TEST_F(PlanEvaluation, CostingAPlanLeavesTheRunStateAlone) {
  fakeSolver.reset({objective(1), objective(2), objective(3)});
  // The period costs add up to 6, which would beat the initial best cost, so an unchanged best
  // shows that costPlan bypasses the records.
  const PlanCost cost = costCapturing(planOf(kIdentity, kIdentity, kIdentity));
  EXPECT_EQ(cost.total, 6);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(state().evaluationCount, 0);
  EXPECT_EQ(state().milpSolveCount, 0);
  EXPECT_EQ(state().bestEverCost, kMaxCost);
  EXPECT_FALSE(fs::exists(workDir_ / "Fitness_Time.xls"));
}

// The sizes come from the instance: 4 machines and 5 periods give 5 period models, rows of 4 and
// a rearrangement charged over the 4 changes of period.
TEST_F(PlanEvaluation, AnInstanceOfOtherSizesIsCostedOverItsOwnPeriods) {
  instance_ = makeInstance(4, 2, 5);
  instance_.rearrangementCost = {1, 2, 4, 8};
  startFresh("other sizes");
  EXPECT_EQ(state().bestEverPlan, zeroPlan(4, 5));
  fakeSolver.reset(
      {objective(10.5), objective(20), objective(30), objective(40), objective(50.25)});
  // Locations 0 and 1 change into period 1 and back into period 2; locations 2 and 3 into
  // period 4.
  const LayoutPlan plan = {{0, 1, 2, 3}, {1, 0, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 3, 2}};
  // 6 for locations 0 and 1 changing twice, 12 for locations 2 and 3 changing once, and 10 + 20 +
  // 30 + 40 + 50 after truncation: 168 in all.
  EXPECT_EQ(evaluateCapturing(plan), 2 * (1 + 2) + (4 + 8) + 150);
  EXPECT_EQ(fakeSolver.calls, repeated(successfulSolveCalls(), 5));
  ModelTexts texts(instance_);
  ASSERT_EQ(fakeSolver.modelsRead.size(), 5u);
  for (int s = 0; s < 5; ++s) {
    SCOPED_TRACE("period " + std::to_string(s));
    EXPECT_EQ(fakeSolver.modelsRead[s], periodModelText(texts, plan, s));
  }
  EXPECT_EQ(state().bestEverPlan, plan);
  EXPECT_EQ(out_.substr(0, out_.find("\n A sinle")),
            "alg_best_fitness = 168\n"
            "Alg_Best Sequence =\n"
            "0\t1\t2\t3\t\n1\t0\t2\t3\t\n0\t1\t2\t3\t\n0\t1\t2\t3\t\n0\t1\t3\t2\t\n\n");

  fakeSolver.reset({objective(1), objective(2), objective(3), objective(4), objective(5)});
  const PlanCost cost = costCapturing(plan);
  EXPECT_TRUE(cost.complete);
  EXPECT_EQ(cost.rearrangement, 18);
  EXPECT_EQ(cost.period, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(cost.solved, std::vector<bool>(5, true));
  EXPECT_EQ(cost.total, 18 + 15);
}

// A plan that does not fit the instance is never written out as a model: its entries would index
// past the instance's tables.
TEST_F(PlanEvaluation, APlanThatDoesNotFitTheInstanceIsNotSolved) {
  struct Case {
    const char* name;
    LayoutPlan plan;
    const char* message;
  };
  // With six machines the valid numbers are 0 to 5, so 6 and -1 are the nearest values outside on
  // either side.
  LayoutPlan machineSix = planOf(kIdentity, kIdentity, kIdentity);
  machineSix[1][3] = 6;
  LayoutPlan negative = planOf(kIdentity, kIdentity, kIdentity);
  negative[2][0] = -1;
  const Case cases[] = {
      {"machine number 6", machineSix, "the plan has a machine number outside 0 to 5"},
      {"machine number -1", negative, "the plan has a machine number outside 0 to 5"},
      {"a row of five locations", planOf(kIdentity, {0, 1, 2, 3, 4}, kIdentity),
       "the plan is not 3 rows of 6 machine numbers"},
      {"two periods", LayoutPlan{kIdentity, kIdentity},
       "the plan is not 3 rows of 6 machine numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startFresh(c.name);
    EXPECT_EQ(evaluateCapturing(c.plan), kMaxCost);
    EXPECT_TRUE(fakeSolver.calls.empty());
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    // A rejected plan still counts as an evaluation, although the solver is not called.
    EXPECT_EQ(state().evaluationCount, 1);
    const PlanCost detail = costCapturing(c.plan);
    EXPECT_EQ(detail.total, kMaxCost);
    EXPECT_FALSE(detail.complete);
    // The detail is sized by the instance's three periods, even for the plan that has only two
    // rows.
    EXPECT_EQ(detail.period.size(), 3u);
    EXPECT_TRUE(fakeSolver.calls.empty());
  }
}

// The evaluation solves in the session it is handed, and sets that session's result cache as
// its own setting says; a second evaluation with its own session leaves the first one's alone.
TEST_F(PlanEvaluation, SolvesInTheSessionItIsHandedWithItsCacheSetting) {
  for (bool cache : {true, false}) {
    SCOPED_TRACE(cache ? "cache on" : "cache off");
    FakeSolver handed;
    // Starts with the opposite setting, so the check below passes only if constructing the
    // evaluation changed it.
    handed.solverSetCacheEnabled(!cache);
    EvaluationSettings settings;
    settings.cache = cache;
    settings.solver = &handed;
    Evaluation evaluation(instance_, settings);
    EXPECT_EQ(&evaluation.solver(), &handed);
    EXPECT_EQ(handed.solverCacheEnabled(), cache);
    // Only the cache setting is given, so this evaluation gets a session of its own, set the other
    // way round to reveal any influence on the handed one.
    const Evaluation ownSession(instance_, EvaluationSettings{!cache});
    EXPECT_NE(&ownSession.solver(), &handed);
    EXPECT_EQ(ownSession.solver().solverCacheEnabled(), !cache);
    EXPECT_EQ(handed.solverCacheEnabled(), cache);

    CapturedOutput quiet;
    evaluation.costPlan(planOf(kIdentity, kIdentity, kIdentity));
    EXPECT_EQ(handed.calls, repeated(successfulSolveCalls(), 3));
    // The fixture's fake must stay untouched, which shows that the solves went to the handed
    // session and nowhere else.
    EXPECT_TRUE(fakeSolver.calls.empty());
  }
}

}  // namespace
