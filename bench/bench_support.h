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
#include "random/random.h"

constexpr int kBenchPlans = 20;

// 20 fixed random plans of the classic sizes (six machines, three periods) with three different
// rows each, the same in every benchmark.
inline const std::vector<LayoutPlan>& benchPlans() {
  static const std::vector<LayoutPlan> all = [] {
    RandomGenerator random(20261221);
    std::vector<LayoutPlan> plans;
    for (int n = 0; n < kBenchPlans; ++n) {
      LayoutPlan plan = makeInitialPlan(random, kDesignMachines, kDesignPeriods);
      shuffleRow(random, plan[1]);
      shuffleRow(random, plan[2]);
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

// The bundled example, read on first use; the program ends with status 1, the reader's message
// on standard error, when it cannot be read.
inline const Instance& benchExample() {
  static const Instance example = [] {
    Instance data;
    if (readInstanceFile(MLAYOUT_EXAMPLE, data) != ReadStatus::ok) std::exit(1);
    return data;
  }();
  return example;
}

// Reads the bundled example (benchExample), then runs the benchmarks in the scratch folder as
// working folder (they write "model.lp" and the time log there). Returns main's exit status.
inline int runBenchmarksOnTheExample(int argc, char** argv) {
  benchExample();
  std::filesystem::current_path(benchScratchFolder());
  return runBenchmarks(argc, argv);
}
