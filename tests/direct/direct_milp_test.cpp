// The direct evaluator against the program's MILP solver on the written period models: the
// same optimum, or both without a solution; and every direct solution satisfies every row of
// the written model exactly.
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

namespace {

// Rows of a period: permutations, and rows with repeated (so also missing) machines.
std::vector<PlanRow> randomRows(std::mt19937& random, int permutations, int repeating) {
  std::vector<PlanRow> rows;
  PlanRow row{0, 1, 2, 3, 4, 5};
  for (int n = 0; n < permutations; ++n) {
    std::shuffle(row.begin(), row.end(), random);
    rows.push_back(row);
  }
  std::uniform_int_distribution<int> machine(0, kMachines - 1);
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
void crossCheck(const Instance& data, int period, const PlanRow& row, DirectChoice& warm,
                Tally& tally) {
  SCOPED_TRACE("period " + std::to_string(period) + ", row " + std::to_string(row[0]) + " " +
               std::to_string(row[1]) + " " + std::to_string(row[2]) + " " +
               std::to_string(row[3]) + " " + std::to_string(row[4]) + " " +
               std::to_string(row[5]));
  const std::string text = periodModelOf(data, period, row);
  const MilpAnswer milp = solveWithMilp(text);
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
  }
}

// Every period of `data` with `permutations` + `repeating` random rows each.
Tally crossCheckInstance(const Instance& data, uint32_t rowSeed, int permutations, int repeating) {
  std::mt19937 random(rowSeed);
  Tally tally;
  for (int period = 0; period < kPeriods; ++period) {
    DirectChoice warm;
    for (const PlanRow& row : randomRows(random, permutations, repeating))
      crossCheck(data, period, row, warm, tally);
  }
  return tally;
}

// Generated instances of each tightness, one test per instance: 3 periods x 6 rows.
class GeneratedInstances : public ::testing::TestWithParam<std::tuple<Tightness, uint32_t>> {};

TEST_P(GeneratedInstances, DirectOptimumIsTheMilpOptimum) {
  const auto& [tightness, seed] = GetParam();
  const Tally tally = crossCheckInstance(generateInstance(seed, tightness), seed, 4, 2);
  EXPECT_EQ(tally.refusedByMilp, 0);
  RecordProperty("optimal", tally.optimal);
  RecordProperty("infeasible", tally.infeasible);
}

INSTANTIATE_TEST_SUITE_P(Instances, GeneratedInstances,
                         ::testing::Combine(::testing::Values(kTight, kMedium, kLoose),
                                            ::testing::Values(1u, 2u, 3u)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

// Data that the reader accepts beyond the usual: each family changes a generated instance.
struct EdgeFamily {
  const char* name;
  std::function<void(Instance&, std::mt19937&)> change;
};

void eachMachine(const std::function<void(int)>& change) {
  for (int i = 0; i < kMachines; ++i) change(i);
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
     [](Instance& data, std::mt19937& random) { data.capable[random() % 6][random() % 6] = -1; }},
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
       for (int q : {static_cast<int>(random() % 6), static_cast<int>(random() % 6)}) {
         for (int s = 0; s < kPeriods; ++s) data.demand[q][s] = -40;
         eachMachine([&](int i) { data.capable[i][q] = 1; });
       }
     }},
    {"ZeroTransfers",
     [](Instance& data, std::mt19937&) {
       for (auto& from : data.transfer[1])
         for (int32_t& t : from) t = 0;
     }},
    {"NegativeTransfer",
     [](Instance& data, std::mt19937& random) {
       const int q = random() % 6, r = (q + 1 + random() % 5) % 6;
       data.transfer[random() % 3][q][r] = -3;
     }},
    {"ZeroAndNegativeCapacities",
     [](Instance& data, std::mt19937& random) {
       data.capacityMax[random() % 6] = random() % 2 == 0 ? 0 : -10;
       eachMachine([&](int i) {
         if (random() % 3 == 0) data.capacityMin[i] = random() % 2 == 0 ? 0 : -10;
       });
     }},
    {"LowerCapacityAboveUpper",
     [](Instance& data, std::mt19937& random) {
       const int i = random() % 6;
       data.capacityMin[i] = data.capacityMax[i] + 1;
     }},
    {"SmallCapacities",
     [](Instance& data, std::mt19937& random) {
       eachMachine([&](int i) { data.capacityMax[i] = 40 + random() % 60; });
     }},
    {"LowerCapacityEqualsUpper",
     [](Instance& data, std::mt19937& random) {
       eachMachine([&](int i) {
         if (random() % 2 == 0) data.capacityMin[i] = data.capacityMax[i];
       });
     }},
    {"LargeCapacities",
     [](Instance& data, std::mt19937& random) {
       eachMachine([&](int i) {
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

class EdgeData : public ::testing::TestWithParam<EdgeFamily> {};

TEST_P(EdgeData, DirectOptimumIsTheMilpOptimum) {
  Tally total;
  for (uint32_t seed = 11; seed <= 13; ++seed) {
    SCOPED_TRACE("instance seed " + std::to_string(seed));
    std::mt19937 random(seed * 7919);
    Instance data = generateInstance(seed, seed % 2 == 0 ? kTight : kLoose);
    GetParam().change(data, random);
    const Tally tally = crossCheckInstance(data, seed, 2, 2);
    total.optimal += tally.optimal;
    total.infeasible += tally.infeasible;
    total.refusedByMilp += tally.refusedByMilp;
  }
  RecordProperty("refused by the MILP", total.refusedByMilp);
  RecordProperty("optimal", total.optimal);
  RecordProperty("infeasible", total.infeasible);
}

INSTANTIATE_TEST_SUITE_P(Families, EdgeData, ::testing::ValuesIn(kEdgeFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
