#pragma once

// Pieces shared by the benchmarks that work on the bundled example.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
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

// A scratch folder under /tmp, made on first use, the same for the whole benchmark program.
inline const std::filesystem::path& benchScratchFolder() {
  static const std::filesystem::path folder = [] {
    char pattern[] = "/tmp/mlayout-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// Leaves the scratch folder and removes it with everything in it.
inline void removeBenchScratchFolder() {
  std::filesystem::current_path("/");
  std::error_code ignored;
  std::filesystem::remove_all(benchScratchFolder(), ignored);
}

// Runs the benchmarks the arguments select, then removes the scratch folder. Returns main's exit
// status.
inline int runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  removeBenchScratchFolder();
  return 0;
}

// Reads the bundled example, then runs the benchmarks in the scratch folder as working folder
// (they write "model.lp" and the time log there). Returns main's exit status.
inline int runBenchmarksOnTheExample(int argc, char** argv) {
  if (readInstance(MLAYOUT_EXAMPLE) != ReadStatus::ok) return 1;
  std::filesystem::current_path(benchScratchFolder());
  return runBenchmarks(argc, argv);
}
