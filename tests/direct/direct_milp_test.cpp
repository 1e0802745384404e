// The direct evaluator against the program's MILP solver on the written period models, at the
// classic sizes and at others: the same optimum, or both without a solution; and every direct
// solution satisfies every row of the written model exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "data/instance_generator.h"
#include "direct/direct_solve.h"
#include "direct/period_model_check.h"
#include "direct/period_problem.h"
#include "eval/solve_model.h"
#include "model/model_file.h"
#include "solver/solver_session.h"
#include "support/test_files.h"

namespace {

// Rows of a period of `machines` machines: permutations, and rows with repeated (so also
// missing) machines.
std::vector<PlanRow> randomRows(std::mt19937& random, int machines, int permutations,
                                int repeating) {
  std::vector<PlanRow> rows;
  PlanRow row(static_cast<size_t>(machines));
  for (int u = 0; u < machines; ++u) row[u] = u;
  for (int n = 0; n < permutations; ++n) {
    std::shuffle(row.begin(), row.end(), random);
    rows.push_back(row);
  }
  std::uniform_int_distribution<int> machine(0, machines - 1);
  for (int n = 0; n < repeating; ++n) {
    for (int& entry : row) entry = machine(random);
    rows.push_back(row);
  }
  return rows;
}

struct Tally {
  int optimal = 0, infeasible = 0, unproven = 0;
  int refusedByMilp = 0;  // of the optimal ones: decided by glpsol
};

// Solves one period model both ways and compares. `warm`: the choice of the last optimal direct
// solve of this period, used as incumbent and replaced by this solve's.
void crossCheck(MilpSession& session, ModelTexts& texts, int period, const PlanRow& row,
                DirectChoice& warm, Tally& tally) {
  SCOPED_TRACE("period " + std::to_string(period) + ", row " + rowText(row));
  const Instance& data = texts.instance();
  const std::string text = periodModelOf(texts, period, row);
  const MilpAnswer milp = solveWithMilp(session, text);
  ASSERT_TRUE(milp.ran) << milp.warning;
  const PeriodProblem problem = periodProblem(data, period, row);
  const DirectResult cold = solvePeriodDirect(problem);
  const DirectResult warmed = solvePeriodDirect(problem, {}, warm.empty() ? nullptr : &warm);
  DirectSettings routeFirst;
  routeFirst.quickSearchNodes = 0;
  const DirectResult routed = solvePeriodDirect(problem, routeFirst);
  EXPECT_EQ(warmed.status, cold.status);
  EXPECT_EQ(routed.status, cold.status);
  EXPECT_EQ(routed.objective, cold.objective);
  switch (cold.status) {
    case DirectStatus::optimal:
      ++tally.optimal;
      if (milp.solved) {
        EXPECT_EQ(milp.objective, static_cast<double>(cold.objective));
      } else {
        // With workloads near the big-M the MILP solver's solution check refuses what GLPK
        // found (and glpsol itself calls the relaxation infeasible): the exact check of every
        // row below is then the evidence that the direct solution is one.
        EXPECT_NE(milp.warning, "") << "the MILP finds no solution";
        ++tally.refusedByMilp;
      }
      EXPECT_EQ(warmed.objective, cold.objective);
      EXPECT_EQ(checkDirectSolution(parsedModel(text), cold.solution, cold.objective), "");
      EXPECT_EQ(checkDirectSolution(parsedModel(text), warmed.solution, warmed.objective), "");
      warm = cold.solution.choice();
      break;
    case DirectStatus::infeasible:
      ++tally.infeasible;
      EXPECT_FALSE(milp.solved) << "MILP optimum " << milp.objective << "; direct: " << cold.reason;
      EXPECT_EQ(milp.warning, "");
      break;
    case DirectStatus::unproven:
      ++tally.unproven;
      ADD_FAILURE() << "unproven: " << cold.reason;
      break;
    case DirectStatus::atLeastCutoff:
      ADD_FAILURE() << "a solve without a cutoff stopped at one";
      break;
  }
}

// Cross-checks period `period` of the instance of `texts` on `permutations` + `repeating`
// random rows drawn from `rowSeed`, each row's direct solve warmed by the choice of the row
// before.
void crossCheckPeriod(ModelTexts& texts, int period, uint32_t rowSeed, int permutations,
                      int repeating, Tally& tally) {
  std::mt19937 random(rowSeed);
  DirectChoice warm;
  MilpSession session;  // the rows of one period share its constraint block
  for (const PlanRow& row : randomRows(random, texts.instance().machines, permutations, repeating))
    crossCheck(session, texts, period, row, warm, tally);
}

// The rows of period `period` of the instance of seed `seed` come from this seed.
uint32_t rowSeedOf(uint32_t seed, int period) { return 100 * seed + static_cast<uint32_t>(period); }

// Every period of `data` with `permutations` + `repeating` random rows each.
Tally crossCheckInstance(const Instance& data, uint32_t seed, int permutations, int repeating) {
  ModelTexts texts(data);
  Tally tally;
  for (int period = 0; period < data.periods; ++period)
    crossCheckPeriod(texts, period, rowSeedOf(seed, period), permutations, repeating, tally);
  return tally;
}

struct Sizes {
  int machines, products, periods;
};

std::string sizesName(const Sizes& sizes) {
  return std::to_string(sizes.machines) + "x" + std::to_string(sizes.products) + "x" +
         std::to_string(sizes.periods);
}

constexpr Sizes kClassicSizes{kDesignMachines, kDesignProducts, kDesignPeriods};

Instance generatedInstance(const Sizes& sizes, uint32_t seed, Tightness tightness) {
  GeneratorSettings settings;
  settings.machines = sizes.machines;
  settings.products = sizes.products;
  settings.periods = sizes.periods;
  settings.seed = seed;
  settings.tightness = tightness;
  return generateInstance(settings);
}

// Generated instances of the classic sizes and each tightness, one test per period of an
// instance (6 rows), so that they run side by side: the MILP takes up to a few seconds for one
// model of a loose instance.
class GeneratedInstances : public ::testing::TestWithParam<std::tuple<Tightness, uint32_t, int>> {};

TEST_P(GeneratedInstances, DirectOptimumIsTheMilpOptimum) {
  const auto& [tightness, seed, period] = GetParam();
  const Instance data = generatedInstance(kClassicSizes, seed, tightness);
  ModelTexts texts(data);
  Tally tally;
  crossCheckPeriod(texts, period, rowSeedOf(seed, period), 4, 2, tally);
  EXPECT_EQ(tally.refusedByMilp, 0);
  RecordProperty("optimal", tally.optimal);
  RecordProperty("infeasible", tally.infeasible);
}

INSTANTIATE_TEST_SUITE_P(
    Instances, GeneratedInstances,
    ::testing::Combine(::testing::Values(Tightness::tight, Tightness::medium, Tightness::loose),
                       ::testing::Values(1u, 2u, 3u), ::testing::Range(0, kDesignPeriods)),
    [](const auto& info) {
      return std::string(tightnessName(std::get<0>(info.param))) + "_" +
             std::to_string(std::get<1>(info.param)) + "_period" +
             std::to_string(std::get<2>(info.param));
    });

// Data that the reader accepts beyond the usual: each family changes a generated instance.
struct EdgeFamily {
  const char* name;
  std::function<void(Instance&, std::mt19937&)> change;
};

void eachMachine(const Instance& data, const std::function<void(int)>& change) {
  for (int i = 0; i < data.machines; ++i) change(i);
}

// A random machine, product or period of `data`.
int anyMachine(const Instance& data, std::mt19937& random) {
  return static_cast<int>(random() % static_cast<unsigned>(data.machines));
}
int anyProduct(const Instance& data, std::mt19937& random) {
  return static_cast<int>(random() % static_cast<unsigned>(data.products));
}
int anyPeriod(const Instance& data, std::mt19937& random) {
  return static_cast<int>(random() % static_cast<unsigned>(data.periods));
}

const EdgeFamily kEdgeFamilies[] = {
    {"CapabilitiesAboveOne",
     [](Instance& data, std::mt19937& random) {
       const int values[] = {1, 2, 7, 2147483647};
       for (auto& machine : data.capable)
         for (int32_t& c : machine)
           if (c != 0) c = values[random() % 4];
     }},
    {"NegativeCapability",
     [](Instance& data, std::mt19937& random) {
       const int i = anyMachine(data, random);
       data.capable[i][anyProduct(data, random)] = -1;
     }},
    {"ZeroDistances",
     [](Instance& data, std::mt19937& random) {
       for (auto& from : data.distance)
         for (int32_t& d : from)
           if (random() % 3 == 0) d = 0;
     }},
    {"NegativeDistances",
     [](Instance& data, std::mt19937& random) {
       for (auto& from : data.distance)
         for (int32_t& d : from)
           if (random() % 3 == 0) d = -static_cast<int32_t>(random() % 40);
     }},
    {"ZeroAndNegativeDemands",
     [](Instance& data, std::mt19937& random) {
       for (auto& product : data.demand)
         for (int32_t& d : product) {
           const int draw = random() % 4;
           if (draw == 0) d = 0;
           if (draw == 1) d = -static_cast<int32_t>(random() % 80);
         }
     }},
    {"NegativeDemandsEveryMachineServes",
     [](Instance& data, std::mt19937& random) {
       const int first = anyProduct(data, random);
       for (int q : {first, anyProduct(data, random)}) {
         for (int s = 0; s < data.periods; ++s) data.demand[q][s] = -40;
         eachMachine(data, [&](int i) { data.capable[i][q] = 1; });
       }
     }},
    {"ZeroTransfers",
     [](Instance& data, std::mt19937&) {
       for (auto& from : data.transfer[1])
         for (int32_t& t : from) t = 0;
     }},
    {"NegativeTransfer",
     [](Instance& data, std::mt19937& random) {
       const int p = data.products;
       const int q = anyProduct(data, random);
       const int r = static_cast<int>((q + 1 + random() % static_cast<unsigned>(p - 1)) % p);
       data.transfer[anyPeriod(data, random)][q][r] = -3;
     }},
    {"ZeroAndNegativeCapacities",
     [](Instance& data, std::mt19937& random) {
       const int machine = anyMachine(data, random);
       data.capacityMax[machine] = random() % 2 == 0 ? 0 : -10;
       eachMachine(data, [&](int i) {
         if (random() % 3 == 0) data.capacityMin[i] = random() % 2 == 0 ? 0 : -10;
       });
     }},
    {"LowerCapacityAboveUpper",
     [](Instance& data, std::mt19937& random) {
       const int i = anyMachine(data, random);
       data.capacityMin[i] = data.capacityMax[i] + 1;
     }},
    {"SmallCapacities",
     [](Instance& data, std::mt19937& random) {
       eachMachine(data, [&](int i) { data.capacityMax[i] = 40 + random() % 60; });
     }},
    {"LowerCapacityEqualsUpper",
     [](Instance& data, std::mt19937& random) {
       eachMachine(data, [&](int i) {
         if (random() % 2 == 0) data.capacityMin[i] = data.capacityMax[i];
       });
     }},
    {"LargeCapacities",
     [](Instance& data, std::mt19937& random) {
       eachMachine(data, [&](int i) {
         const int draw = random() % 3;
         if (draw == 0) {
           data.capacityMax[i] = 2147483647;
           data.capacityMin[i] = 2147483000;
         }
         if (draw == 1) data.capacityMin[i] = 1000;
         if (draw == 1) data.capacityMax[i] = 100000;
       });
     }},
};

// Each family on tight and medium instances (the MILP takes seconds for a model of a loose one)
// of the classic sizes and of 4 machines, 5 products and 2 periods.
class EdgeData : public ::testing::TestWithParam<std::tuple<EdgeFamily, Sizes>> {};

TEST_P(EdgeData, DirectOptimumIsTheMilpOptimum) {
  const auto& [family, sizes] = GetParam();
  Tally total;
  for (uint32_t seed = 11; seed <= 13; ++seed) {
    SCOPED_TRACE("instance seed " + std::to_string(seed));
    std::mt19937 random(seed * 7919);
    Instance data =
        generatedInstance(sizes, seed, seed % 2 == 0 ? Tightness::tight : Tightness::medium);
    family.change(data, random);
    const Tally tally = crossCheckInstance(data, seed, 2, 2);
    total.optimal += tally.optimal;
    total.infeasible += tally.infeasible;
    total.refusedByMilp += tally.refusedByMilp;
  }
  RecordProperty("refused by the MILP", total.refusedByMilp);
  RecordProperty("optimal", total.optimal);
  RecordProperty("infeasible", total.infeasible);
}

INSTANTIATE_TEST_SUITE_P(Families, EdgeData,
                         ::testing::Combine(::testing::ValuesIn(kEdgeFamilies),
                                            ::testing::Values(kClassicSizes, Sizes{4, 5, 2})),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  sizesName(std::get<1>(info.param));
                         });

// One period of a generated instance of other sizes than the classic ones.
struct SizedPeriod {
  Sizes sizes;
  Tightness tightness;
  uint32_t seed;
  int period;
};

// Every period of generated instances of 4 x 5 x 2 (each tightness), 7 x 6 x 3 (tight and
// medium) and 8 x 8 x 4 (tight): the models of the looser instances of the larger sizes take
// the MILP seconds each.
std::vector<SizedPeriod> sizedPeriods() {
  const struct {
    Sizes sizes;
    std::vector<Tightness> tightnesses;
  } instances[] = {
      {{4, 5, 2}, {Tightness::tight, Tightness::medium, Tightness::loose}},
      {{7, 6, 3}, {Tightness::tight, Tightness::medium}},
      {{8, 8, 4}, {Tightness::tight}},
  };
  std::vector<SizedPeriod> periods;
  for (const auto& instance : instances)
    for (Tightness tightness : instance.tightnesses)
      for (int period = 0; period < instance.sizes.periods; ++period)
        periods.push_back({instance.sizes, tightness, 1, period});
  return periods;
}

// Through the program's own writer and solve sequence: each row's period model written to
// "model.lp" in a scratch working folder and solved by solveModelFile; every direct solution
// checked against every row of the file that was written.
class OtherSizes : public ::testing::TestWithParam<SizedPeriod> {};

TEST_P(OtherSizes, DirectOptimumIsTheOptimumOfTheWrittenModel) {
  const SizedPeriod& c = GetParam();
  const Instance data = generatedInstance(c.sizes, c.seed, c.tightness);
  ModelTexts texts(data);
  const ScratchWorkingFolder folder("direct-sizes");
  ASSERT_FALSE(folder.path().empty());
  std::mt19937 random(rowSeedOf(c.seed, c.period));
  DirectChoice warm;
  int optimal = 0;
  StandInSession solver;
  for (const PlanRow& row : randomRows(random, data.machines, 4, 2)) {
    SCOPED_TRACE("row " + rowText(row));
    const LayoutPlan plan(static_cast<size_t>(data.periods), row);
    const SolveOutcome milp =
        solveModelFile(solver, [&] { return writePeriodModel(texts, plan, c.period); });
    ASSERT_EQ(milp.run, SolveRun::ran) << milp.message;
    const LpModel written = parsedModel(readFile(kModelFileName));
    const PeriodProblem problem = periodProblem(data, c.period, row);
    const DirectResult cold = solvePeriodDirect(problem);
    const DirectResult warmed = solvePeriodDirect(problem, {}, warm.empty() ? nullptr : &warm);
    ASSERT_NE(cold.status, DirectStatus::unproven) << cold.reason;
    EXPECT_EQ(warmed.status, cold.status) << warmed.reason;
    if (cold.status == DirectStatus::infeasible) {
      EXPECT_FALSE(milp.found) << "MILP optimum " << milp.objective << "; direct: " << cold.reason;
      continue;
    }
    ++optimal;
    ASSERT_TRUE(milp.found) << milp.message;
    EXPECT_EQ(milp.objective, static_cast<double>(cold.objective));
    EXPECT_EQ(warmed.objective, cold.objective);
    EXPECT_EQ(checkDirectSolution(written, cold.solution, cold.objective), "");
    EXPECT_EQ(checkDirectSolution(written, warmed.solution, warmed.objective), "");
    warm = cold.solution.choice();
  }
  // The generated periods have solutions: the values of every row's solution were checked.
  EXPECT_GT(optimal, 0);
  RecordProperty("optimal", optimal);
}

INSTANTIATE_TEST_SUITE_P(Generated, OtherSizes, ::testing::ValuesIn(sizedPeriods()),
                         [](const auto& info) {
                           return sizesName(info.param.sizes) + "_" +
                                  tightnessName(info.param.tightness) + "_period" +
                                  std::to_string(info.param.period);
                         });

// Re-sequencing rows (machines repeated, others missing) of generated instances: the missing
// machines are searched as one, with the MILP's optimum (or both without a solution) and a
// solution that holds in the written model, as the search with every machine on its own.
TEST(DirectAgainstModel, RowsWithMissingMachinesHaveTheMilpOptimum) {
  const struct {
    Sizes sizes;
    Tightness tightness;
    int period;
    PlanRow row;
    int missing;
  } cases[] = {
      {kClassicSizes, Tightness::tight, 0, {0, 0, 1, 1, 2, 3}, 2},
      {kClassicSizes, Tightness::medium, 1, {2, 2, 2, 5, 5, 0}, 3},
      {kClassicSizes, Tightness::loose, 2, {0, 1, 0, 1, 0, 1}, 4},
      {kClassicSizes, Tightness::medium, 0, {4, 3, 3, 1, 0, 4}, 2},
      {{7, 6, 3}, Tightness::tight, 0, {6, 6, 5, 5, 3, 2, 1}, 2},
      {{8, 8, 4}, Tightness::tight, 3, {7, 7, 7, 0, 1, 2, 3, 3}, 3},
  };
  int optimal = 0;
  MilpSession session;
  for (const auto& c : cases) {
    SCOPED_TRACE(sizesName(c.sizes) + " " + tightnessName(c.tightness) + ", period " +
                 std::to_string(c.period) + ", row " + rowText(c.row));
    const Instance data = generatedInstance(c.sizes, 1, c.tightness);
    ModelTexts texts(data);
    const std::string text = periodModelOf(texts, c.period, c.row);
    const MilpAnswer milp = solveWithMilp(session, text);
    ASSERT_TRUE(milp.ran) << milp.warning;
    const PeriodProblem problem = periodProblem(data, c.period, c.row);
    const DirectResult result = solvePeriodDirect(problem);
    DirectSettings apart;
    apart.mergeFreeMachines = false;
    const DirectResult separate = solvePeriodDirect(problem, apart);
    ASSERT_NE(result.status, DirectStatus::unproven) << result.reason;
    EXPECT_EQ(separate.status, result.status);
    EXPECT_EQ(result.status == DirectStatus::optimal, milp.solved) << result.reason;
    if (result.status != DirectStatus::optimal || !milp.solved) continue;
    ++optimal;
    EXPECT_EQ(result.stats.mergedMachines, c.missing);
    EXPECT_EQ(milp.objective, static_cast<double>(result.objective));
    EXPECT_EQ(separate.objective, result.objective);
    EXPECT_EQ(checkDirectSolution(parsedModel(text), result.solution, result.objective), "");
  }
  EXPECT_GT(optimal, 3);
}

// A re-sequencing row of the loose 8 x 8 x 4 instance of seed 1 (machine 0 twice, machine 6
// missing) that takes the search millions of nodes and the MILP half an hour and more: the search
// runs to its end with the settings every caller uses, and its solution holds in the model.
TEST(DirectAgainstModel, LooseRowThatTakesMillionsOfNodesIsSolvedToTheEnd) {
  GeneratorSettings settings;
  settings.machines = 8;
  settings.products = 8;
  settings.periods = 4;
  settings.seed = 1;
  settings.tightness = Tightness::loose;
  const Instance data = generateInstance(settings);
  const PlanRow row{1, 2, 3, 4, 5, 7, 0, 0};
  const DirectResult result = solvePeriodDirect(periodProblem(data, 0, row));
  ASSERT_EQ(result.status, DirectStatus::optimal) << result.reason;
  EXPECT_EQ(result.objective, 710);
  ModelTexts texts(data);
  EXPECT_EQ(checkDirectSolution(parsedModel(periodModelOf(texts, 0, row)), result.solution, 710),
            "");
}

}  // namespace
