// Time of the shortest path through the three periods on a full table of 720 rows with random
// period costs (the part of `mlayout optimum` after the solves), and of building the keys that
// let models with identical text be solved once (all 2160 model texts of the bundled example).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_support.h"
#include "data/instance.h"
#include "model/model_text.h"
#include "optimum/optimum.h"

namespace {

void BM_BestPlanFromFullTable(benchmark::State& state) {
  std::mt19937 random(20261221);
  PeriodCostTable table;
  table.rows = permutationRows(kDesignMachines);
  table.cost.resize(kDesignPeriods);
  for (auto& costs : table.cost) {
    for (size_t n = 0; n < table.rows.size(); ++n)
      costs.push_back(static_cast<int32_t>(3000 + random() % 4000));
  }
  const std::vector<int32_t> rearrangement = {52, 56, 67, 44, 28, 25};
  for (auto _ : state) {
    OptimumPlan best;
    benchmark::DoNotOptimize(bestPlanFromTable(table, rearrangement, best));
    benchmark::DoNotOptimize(best.total);
  }
}
BENCHMARK(BM_BestPlanFromFullTable)->Unit(benchmark::kMillisecond);

void BM_AllPeriodModelTexts(benchmark::State& state) {
  const Instance& example = benchExample();
  ModelTexts texts(example);
  for (auto _ : state) {
    size_t bytes = 0;
    for (const PlanRow& row : permutationRows(example.machines)) {
      const LayoutPlan plan(example.periods, row);
      for (int s = 0; s < example.periods; ++s) bytes += periodModelText(texts, plan, s).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_AllPeriodModelTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnTheExample(argc, argv); }
