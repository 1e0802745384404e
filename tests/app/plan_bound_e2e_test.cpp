#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "data/instance.h"
#include "data/instance_text.h"
#include "support/test_files.h"

// A plan given to `cost` or `model` on data taken for its permutation plans: one whose rows
// repeat machines so that its own cost bound passes 32 bits is refused with that bound
// (status 1, nothing written); the others are costed and written as always.

namespace {

namespace fs = std::filesystem;

const std::string kProgram = shellQuoted(MLAYOUT_BINARY);

// Six machines: machine 0 alone makes product 0 and machine 1 alone product 1, and each period
// sends 1 from product 0 to product 1. Every two locations are 79536432 apart, so that a
// permutation pays that once a period; a row that splits the locations between machines 0 and
// 1 pays it nine times, 3 x 715827888 over the three periods.
constexpr long long kDistance = 79536432;

Instance splitData() {
  Instance data = makeDesignInstance();
  for (int u = 0; u < data.machines; ++u)
    for (int v = 0; v < data.machines; ++v)
      data.distance[u][v] = u == v ? 0 : static_cast<int32_t>(kDistance);
  for (int i = 0; i < data.machines; ++i)
    for (int q = 0; q < data.products; ++q) data.capable[i][q] = i < 2 ? (q == i) : (q >= 2);
  for (int s = 0; s < data.periods; ++s) data.transfer[s][0][1] = 1;
  for (int q = 0; q < data.products; ++q)
    for (int s = 0; s < data.periods; ++s) data.demand[q][s] = 1;
  for (int u = 0; u < data.machines; ++u) {
    data.rearrangementCost[u] = u < 5 ? 1 : 0;
    data.capacityMax[u] = 100;
  }
  return data;
}

class PlanBound : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = makeScratchFolder("mlayout-plan-bound");
    ASSERT_FALSE(folder_.empty());
    writeFile(folder_ / "DATA32_1.txt", instanceText(splitData()));
  }
  void TearDown() override { removeScratchFolder(folder_); }
  ProgramRun run(const std::string& arguments) {
    return runInFolder(folder_, kProgram + " " + arguments, "out.txt", "err.txt");
  }
  fs::path folder_;
};

TEST_F(PlanBound, APlanPastItsOwnBoundIsRefusedByCostAndModel) {
  const std::string split = "0 0 0 1 1 1/1 1 1 0 0 0/0 0 0 1 1 1";
  const std::string identity = "0 1 2 3 4 5/0 1 2 3 4 5/0 1 2 3 4 5";
  const std::string twice = "0 0 1 2 3 4/0 0 1 2 3 4/0 0 1 2 3 4";
  const std::string bound =
      ": the plan's cost could exceed 2147483647: its bound is 2147483674 = 3 (total transfer) x "
      "715827888 (largest cost per unit of flow of its rows) + 10 (its rearrangement cost); the "
      "cost of a plan whose rows are permutations of the machines stays within 32 bits\n";
  struct Case {
    std::string arguments;
    int status;
    std::string out;    // the first line, when it is costed
    std::string error;  // the whole of standard error
    bool modelWritten;
  };
  const Case cases[] = {
      {"cost --evaluator direct --jobs 1 " + split, 1, "", "mlayout cost" + bound, false},
      {"model " + split, 1, "", "mlayout model" + bound, false},
      {"model --period 1 " + split, 1, "", "mlayout model" + bound, false},
      {"cost --evaluator direct --jobs 1 " + identity, 0, std::to_string(3 * kDistance) + "\n", "",
       false},
      // A machine twice in a row: two distances a unit, well within its bound.
      {"cost --evaluator direct --jobs 1 " + twice, 0, std::to_string(3 * 2 * kDistance) + "\n",
       "mlayout cost: warning: the rows of periods 0, 1 and 2 are not permutations of the "
       "machines: the cost is not that of a layout\n",
       false},
      {"model " + identity, 0, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::error_code ignored;
    fs::remove(folder_ / "model.lp", ignored);
    const ProgramRun result = run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.error);
    if (c.status == 0 && !c.out.empty()) {
      EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1), c.out);
    } else if (c.status != 0) {
      EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(fs::exists(folder_ / "model.lp"), c.modelWritten);
  }
}

// The seeded run on data whose locations lie on a line, each two 79536432 x their distance
// apart: every permutation plan fits, while re-sequencing trials that put a machine on several
// locations pass 32 bits. Those trials cost 2147483647 as plans without solution, without a
// message, and the run's best cost is the cost `cost` gives its best plan.
TEST_F(PlanBound, TheSearchOnDataTakenForItsPermutationPlansEndsWithAnExactBest) {
  Instance data = splitData();
  for (int u = 0; u < data.machines; ++u)
    for (int v = 0; v < data.machines; ++v)
      data.distance[u][v] = static_cast<int32_t>(kDistance * (u > v ? u - v : v - u));
  data.transfer[1][2][3] = 1;
  writeFile(folder_ / "DATA32_1.txt", instanceText(data));
  const ProgramRun search =
      run("--seed 1 --evaluator direct --jobs 1 --quiet --replications 2 --iterations 20");
  ASSERT_EQ(search.status, 0) << search.err;
  EXPECT_EQ(search.err, "");
  // "Best Sequence =", the plan's rows, a blank line and "Best Cost= N" close the console.
  const size_t listing = search.out.rfind("Best Sequence =\n");
  const size_t closing = search.out.rfind("\nBest Cost= ");
  ASSERT_NE(listing, std::string::npos) << search.out;
  ASSERT_NE(closing, std::string::npos) << search.out;
  std::string plan = search.out.substr(listing + 16, closing - listing - 16);
  for (char& c : plan)
    if (c == '\t' || c == '\n') c = ' ';
  const std::string best =
      search.out.substr(closing + 12, search.out.find('\n', closing + 1) - closing - 12);
  ASSERT_LT(std::stoll(best), 2147483647LL);
  const ProgramRun cost = run("cost --evaluator direct --jobs 1 " + plan);
  ASSERT_EQ(cost.status, 0) << cost.err;
  EXPECT_EQ(cost.out.substr(0, cost.out.find('\n')), best);
}

}  // namespace
