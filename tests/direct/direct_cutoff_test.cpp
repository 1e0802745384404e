// Solves with a cutoff against exact solves of the same period models: the exact optimum where it
// lies below the cutoff, otherwise the proof that it is at least the cutoff, with and without a
// warm incumbent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "data/instance_generator.h"
#include "direct/direct_solve.h"
#include "direct/period_problem.h"

namespace {

struct InstanceCase {
  const char* name;
  int machines, products, periods;
  Tightness tightness;
  uint32_t seed;
};

// Each kind of generated data: tight, medium and loose capacities, more products than machines,
// and a larger row.
const InstanceCase kInstances[] = {
    {"6x6x3 tight", 6, 6, 3, Tightness::tight, 1},
    {"6x6x3 medium", 6, 6, 3, Tightness::medium, 2},
    {"6x6x3 loose", 6, 6, 3, Tightness::loose, 3},
    {"6x8x2 loose", 6, 8, 2, Tightness::loose, 4},
    {"8x8x2 medium", 8, 8, 2, Tightness::medium, 5},
    {"10x12x2 medium", 10, 12, 2, Tightness::medium, 6},
};

struct CutoffCase {
  const char* name;
  int64_t (*cutoff)(int64_t optimum);
};

// Where the cutoff lies against the optimum; the solve is exact exactly when the optimum is
// below it.
const CutoffCase kCutoffs[] = {
    {"none", [](int64_t) { return kNoCutoff; }},
    {"far above", [](int64_t optimum) { return 2 * optimum + 1000; }},
    {"one above", [](int64_t optimum) { return optimum + 1; }},
    {"at the optimum", [](int64_t optimum) { return optimum; }},
    {"one below", [](int64_t optimum) { return optimum - 1; }},
    {"half", [](int64_t optimum) { return optimum / 2; }},
    {"below every cost", [](int64_t) { return int64_t(-1); }},
};

std::string rowName(const PlanRow& row) {
  std::string text;
  for (int machine : row) text += (text.empty() ? "" : " ") + std::to_string(machine);
  return text;
}

Instance generated(const InstanceCase& kind) {
  GeneratorSettings settings;
  settings.machines = kind.machines;
  settings.products = kind.products;
  settings.periods = kind.periods;
  settings.tightness = kind.tightness;
  settings.seed = kind.seed;
  return generateInstance(settings);
}

// Permutations and rows that repeat a machine (so miss another).
std::vector<PlanRow> rowsOf(std::mt19937& random, int machines) {
  std::vector<PlanRow> rows;
  PlanRow row(static_cast<size_t>(machines));
  for (int u = 0; u < machines; ++u) row[static_cast<size_t>(u)] = u;
  for (int n = 0; n < 4; ++n) {
    std::shuffle(row.begin(), row.end(), random);
    rows.push_back(row);
  }
  std::uniform_int_distribution<int> machine(0, machines - 1);
  for (int n = 0; n < 2; ++n) {
    for (int& entry : row) entry = machine(random);
    rows.push_back(row);
  }
  return rows;
}

TEST(DirectCutoff, ExactBelowTheCutoffAtLeastTheCutoffOtherwise) {
  int exactAnswers = 0, cutOff = 0;
  for (const InstanceCase& kind : kInstances) {
    SCOPED_TRACE(kind.name);
    const Instance data = generated(kind);
    std::mt19937 random(kind.seed);
    for (int period = 0; period < data.periods; ++period) {
      // The choice of the period's last optimum, as a run's evaluation keeps it.
      DirectChoice warm;
      for (const PlanRow& row : rowsOf(random, data.machines)) {
        SCOPED_TRACE("period " + std::to_string(period) + ", row " + rowName(row));
        const PeriodProblem problem = periodProblem(data, period, row);
        const DirectResult exact = solvePeriodDirect(problem);
        ASSERT_EQ(exact.status, DirectStatus::optimal) << exact.reason;
        for (const CutoffCase& where : kCutoffs) {
          SCOPED_TRACE(where.name);
          DirectSettings settings;
          settings.cutoff = where.cutoff(exact.objective);
          const bool below = exact.objective < settings.cutoff;
          const DirectChoice* const incumbents[] = {nullptr, &warm};
          for (const DirectChoice* incumbent : incumbents) {
            SCOPED_TRACE(incumbent == nullptr ? "cold" : "warm");
            if (incumbent != nullptr && incumbent->empty()) continue;
            const DirectResult result = solvePeriodDirect(problem, settings, incumbent);
            if (below) {
              ASSERT_EQ(result.status, DirectStatus::optimal) << result.reason;
              EXPECT_EQ(result.objective, exact.objective);
              ++exactAnswers;
            } else {
              EXPECT_EQ(result.status, DirectStatus::atLeastCutoff) << result.reason;
              ++cutOff;
            }
          }
        }
        warm = exact.solution.choice();
      }
    }
  }
  // Both answers came up: the table is not all on one side.
  EXPECT_GT(exactAnswers, 0);
  EXPECT_GT(cutOff, 0);
}

// A model without a solution has none below any cutoff either: the solve says which it knows.
TEST(DirectCutoff, AModelWithoutASolutionIsNeverAnOptimum) {
  GeneratorSettings settings;
  settings.machines = 4;
  settings.products = 4;
  settings.periods = 1;
  Instance data = generateInstance(settings);
  // No machine can make product 0.
  for (int machine = 0; machine < data.machines; ++machine)
    data.capable[static_cast<size_t>(machine)][0] = 0;
  const PeriodProblem problem = periodProblem(data, 0, PlanRow{0, 1, 2, 3});
  for (int64_t cutoff : {kNoCutoff, int64_t(1000000), int64_t(0)}) {
    SCOPED_TRACE(cutoff);
    DirectSettings direct;
    direct.cutoff = cutoff;
    const DirectResult result = solvePeriodDirect(problem, direct);
    EXPECT_NE(result.status, DirectStatus::optimal);
    EXPECT_NE(result.status, DirectStatus::unproven);
  }
}

}  // namespace
