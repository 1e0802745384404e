// Time of the shortest path through the three periods on a full table of 720 rows with random
// period costs (the part of `mlayout optimum` after the solves), and of building the keys that
// let models with identical text be solved once (all 2160 model texts of the bundled example).
#include <benchmark/benchmark.h>

#include <random>

#include "data/instance.h"
#include "model/model_writer.h"
#include "optimum/optimum.h"

namespace {

void BM_BestPlanFromFullTable(benchmark::State& state) {
  std::mt19937 random(20261221);
  PeriodCostTable table;
  table.rows = permutationRows();
  for (auto& costs : table.cost) {
    for (int n = 0; n < kPermutationRows; ++n)
      costs.push_back(static_cast<int32_t>(3000 + random() % 4000));
  }
  const int32_t rearrangement[kMachines] = {52, 56, 67, 44, 28, 25};
  for (auto _ : state) {
    OptimumPlan best;
    benchmark::DoNotOptimize(bestPlanFromTable(table, rearrangement, best));
    benchmark::DoNotOptimize(best.total);
  }
}
BENCHMARK(BM_BestPlanFromFullTable)->Unit(benchmark::kMillisecond);

void BM_AllPeriodModelTexts(benchmark::State& state) {
  if (readInstance(MLAYOUT_EXAMPLE) != ReadStatus::ok) {
    state.SkipWithError("cannot read the bundled example");
    return;
  }
  for (auto _ : state) {
    size_t bytes = 0;
    for (const PlanRow& row : permutationRows()) {
      LayoutPlan plan;
      plan.fill(row);
      const PlacementMatrix x = buildPlacementMatrix(plan);
      for (int s = 0; s < kPeriods; ++s) bytes += periodModelText(plan, x, s).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_AllPeriodModelTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
