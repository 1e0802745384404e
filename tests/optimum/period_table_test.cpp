#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/instance.h"
#include "data/instance_generator.h"
#include "model/model_text.h"
#include "optimum/optimum.h"
#include "support/example_instance.h"
#include "support/fake_solver.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// The value the hashing fake gives the period-s model of `data` for a plan whose rows are all
// `row`.
int32_t expectedValue(const Instance& data, const PlanRow& row, int period) {
  ModelTexts texts(data);
  const LayoutPlan plan(static_cast<size_t>(data.periods), row);
  return hashedModelValue(periodModelText(texts, plan, period));
}

// The example has the classic size: six machines, three periods, 6! permutation rows.
constexpr int kPermutationRows = 720;

std::string rowText(const PlanRow& row) {
  std::string text;
  for (int machine : row) text += (text.empty() ? "" : " ") + std::to_string(machine);
  return text;
}

// Every test runs in a working folder of its own, with its own folder for temporary files so
// that leftovers show.
class PeriodTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(bundledExample().status, ReadStatus::ok);
    example_ = bundledExample().data;
    rows_ = permutationRows(example_.machines);
  }

  void SetUp() override {
    root_ = makeScratchFolder("optimum-table-test");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(root_ / "tmp");
    fs::create_directory(root_ / "work");
    inWork_ = std::make_unique<ScopedWorkingFolder>(root_ / "work");
    ASSERT_TRUE(inWork_->entered());
    tmpdir_ = std::make_unique<ScopedEnvironmentVariable>("TMPDIR", (root_ / "tmp").string());
    useHashedAnswers(fakeSolver);
  }

  void TearDown() override {
    tmpdir_.reset();
    inWork_.reset();
    removeScratchFolder(root_);
  }

  // Nothing may be left behind: no worker folder, no model file in the caller's folder.
  void expectNoLeftovers() {
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
    EXPECT_TRUE(fs::is_empty(root_ / "work"));
  }

  // A fake whose every model's objective is a hash of its file, recording nothing.
  static void useHashedAnswers(FakeSolver& fake) {
    fake.answer.hashed = true;
    fake.recording = false;
  }

  // The table of one worker, computed once for the tests that pick values from it.
  static const PeriodCostTable& referenceTable() {
    static PeriodCostTable table;
    static bool computed = false;
    if (!computed) {
      FakeSolver fake;
      useHashedAnswers(fake);
      TableFailure failure;
      EXPECT_EQ(computePeriodCostTable(example_, 1, nullptr, table, failure, Evaluator(), &fake),
                TableStatus::ok)
          << failure.message;
      computed = true;
    }
    return table;
  }

  // The first model, in row order and then period order, whose value is in `values`. Rows
  // that are mirror images on a symmetric distance matrix have the same model text, so a value
  // stands for several models.
  static std::pair<int, int> firstModelWithValue(const std::set<int32_t>& values) {
    const PeriodCostTable& table = referenceTable();
    for (int rowIndex = 0; rowIndex < static_cast<int>(rows_.size()); ++rowIndex) {
      for (int s = 0; s < example_.periods; ++s) {
        if (values.count(table.cost[s][rowIndex]) != 0) return {s, rowIndex};
      }
    }
    return {-1, -1};
  }

  static Instance example_;
  static std::vector<PlanRow> rows_;  // permutationRows of the example's machines
  fs::path root_;
  std::unique_ptr<ScopedWorkingFolder> inWork_;
  std::unique_ptr<ScopedEnvironmentVariable> tmpdir_;
  FakeSolver fakeSolver;
};

Instance PeriodTableTest::example_;
std::vector<PlanRow> PeriodTableTest::rows_;

TEST_F(PeriodTableTest, TableIsTheSameForOneAndFourWorkersAndHoldsEachRowsPeriodOptimum) {
  const PeriodCostTable& single = referenceTable();
  expectNoLeftovers();

  PeriodCostTable parallel;
  TableFailure failure;
  std::vector<int> reported;
  const TableStatus status = computePeriodCostTable(
      example_, 4,
      [&reported](int done, int total) {
        EXPECT_EQ(total, kPermutationRows * kDesignPeriods);
        reported.push_back(done);
      },
      parallel, failure, Evaluator(), &fakeSolver);
  ASSERT_EQ(status, TableStatus::ok) << failure.message;
  expectNoLeftovers();

  EXPECT_EQ(parallel.rows, rows_);
  EXPECT_EQ(single.rows, rows_);
  ASSERT_EQ(parallel.cost.size(), static_cast<size_t>(kDesignPeriods));
  ASSERT_EQ(single.cost.size(), static_cast<size_t>(kDesignPeriods));
  for (int s = 0; s < kDesignPeriods; ++s) {
    ASSERT_EQ(parallel.cost[s].size(), static_cast<size_t>(kPermutationRows));
    EXPECT_EQ(parallel.cost[s], single.cost[s]) << "period " << s;
  }
  // Entry [s][n] is the truncated optimum of the period-s model of row n (the fake adds 0.75).
  // Row 719 mirrors row 0 on the example's symmetric distances, so it shares row 0's model.
  for (int rowIndex : {0, 1, 5, 119, 360, 600, 719}) {
    for (int s = 0; s < kDesignPeriods; ++s) {
      SCOPED_TRACE("period " + std::to_string(s) + ", row " + std::to_string(rowIndex));
      EXPECT_EQ(parallel.cost[s][rowIndex], expectedValue(example_, rows_[rowIndex], s));
    }
  }
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), kPermutationRows * kDesignPeriods);
  for (size_t i = 1; i < reported.size(); ++i) EXPECT_LE(reported[i - 1], reported[i]);
}

TEST_F(PeriodTableTest, TableOfAnInstanceOfOtherSizesHasItsRowsAndPeriods) {
  // Four machines in five periods: 4! rows, one cost list of 24 per period.
  GeneratorSettings settings;
  settings.machines = 4;
  settings.products = 3;
  settings.periods = 5;
  const Instance data = generateInstance(settings);
  const std::vector<PlanRow> rows = permutationRows(4);
  ASSERT_EQ(rows.size(), 24u);
  for (int jobs : {1, 3}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    PeriodCostTable table;
    TableFailure failure;
    int lastTotal = 0;
    ASSERT_EQ(computePeriodCostTable(
                  data, jobs, [&lastTotal](int, int total) { lastTotal = total; }, table, failure,
                  Evaluator(), &fakeSolver),
              TableStatus::ok)
        << failure.message;
    EXPECT_EQ(lastTotal, 24 * 5);
    EXPECT_EQ(table.rows, rows);
    ASSERT_EQ(table.cost.size(), 5u);
    for (int s = 0; s < 5; ++s) {
      ASSERT_EQ(table.cost[s].size(), rows.size());
      for (size_t n = 0; n < rows.size(); ++n) {
        SCOPED_TRACE("period " + std::to_string(s) + ", row " + rowText(rows[n]));
        EXPECT_EQ(table.cost[s][n], expectedValue(data, rows[n], s));
      }
    }
    expectNoLeftovers();
  }
}

TEST_F(PeriodTableTest, FirstUnsolvedModelIsReportedWhateverTheNumberOfWorkers) {
  // Models of several rows and periods fail; the one reported is the first in row order, then
  // period order, for any number of workers.
  const struct {
    int period;
    int rowIndex;
  } failing[] = {{2, 200}, {0, 500}, {1, 200}};
  for (const auto& model : failing)
    fakeSolver.noSolutionValues.insert(referenceTable().cost[model.period][model.rowIndex]);
  const auto [period, rowIndex] = firstModelWithValue(fakeSolver.noSolutionValues);
  ASSERT_GE(period, 0);
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    PeriodCostTable table;
    TableFailure failure;
    EXPECT_EQ(
        computePeriodCostTable(example_, jobs, nullptr, table, failure, Evaluator(), &fakeSolver),
        TableStatus::unsolved);
    EXPECT_EQ(failure.period, period);
    EXPECT_EQ(failure.rowIndex, rowIndex);
    EXPECT_EQ(failure.solve.run, SolveRun::ran);
    EXPECT_FALSE(failure.solve.found);
    EXPECT_EQ(failure.message, "period " + std::to_string(period) + ", row " +
                                   rowText(rows_[rowIndex]) + ": the solve found no solution");
    EXPECT_TRUE(table.rows.empty());
    expectNoLeftovers();
  }
}

TEST_F(PeriodTableTest, WorkerThatDiesIsReportedWithTheModelItHeld) {
  const int32_t killValue = referenceTable().cost[2][300];
  fakeSolver.killOnValue = killValue;
  PeriodCostTable table;
  TableFailure failure;
  EXPECT_EQ(computePeriodCostTable(example_, 3, nullptr, table, failure, Evaluator(), &fakeSolver),
            TableStatus::workerDied);
  // The model named is one of those that kill the worker.
  ASSERT_GE(failure.period, 0);
  ASSERT_GE(failure.rowIndex, 0);
  EXPECT_EQ(referenceTable().cost[failure.period][failure.rowIndex], killValue);
  EXPECT_NE(failure.message.find("signal 9"), std::string::npos) << failure.message;
  EXPECT_NE(failure.message.find("while solving period " + std::to_string(failure.period) +
                                 ", row " + rowText(rows_[failure.rowIndex])),
            std::string::npos)
      << failure.message;
  expectNoLeftovers();
}

}  // namespace
