#pragma once

// Pieces shared by the benchmarks that work on the bundled example.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "data/instance.h"
#include "plan/plan.h"
#include "plan/random.h"

constexpr int kBenchPlans = 20;

// 20 fixed random plans with three different rows each, the same in every benchmark.
inline const std::vector<LayoutPlan>& benchPlans() {
  static const std::vector<LayoutPlan> all = [] {
    seedRandom(20261221);
    std::vector<LayoutPlan> plans;
    for (int n = 0; n < kBenchPlans; ++n) {
      LayoutPlan plan = makeInitialPlan();
      shuffleRow(plan[1]);
      shuffleRow(plan[2]);
      plans.push_back(plan);
    }
    return plans;
  }();
  return all;
}

// The "max" statistic of repeated one-iteration runs: the slowest repetition.
inline double slowest(const std::vector<double>& times) {
  return *std::max_element(times.begin(), times.end());
}

// Reads the bundled example, then runs the benchmarks in a scratch working folder (they write
// "model.lp" and the time log there), removed afterwards. Returns main's exit status.
inline int runBenchmarksOnTheExample(int argc, char** argv) {
  if (readInstance(MLAYOUT_EXAMPLE) != ReadStatus::ok) return 1;
  char dir[] = "/tmp/mlayout-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::filesystem::current_path(dir);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
