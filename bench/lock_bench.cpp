// What holding the working folder costs a command: lockWorkingFolder as a command calls it, once
// at its start. "Existing": the lock file is already there (every command after the first in a
// folder); the benchmark takes two folders in turn, so each call opens, locks and writes the pid
// while the other folder is let go. "New": the first command in a fresh folder, which creates the
// lock file. Compare with BM_EvaluatePlanCached (eval_bench): a command takes the lock once,
// however many plans it evaluates (bench/lock_bench.sh prints both and the ratio).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "io/io.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratchRoot() { return benchScratchFolder(); }

// The folders of the process: a lock taken again in the folder whose lock the process already
// holds would find it taken, so both benchmarks keep their place across their runs.
void BM_LockExistingFolder(benchmark::State& state) {
  static int next = 0;
  const fs::path folders[2] = {scratchRoot() / "a", scratchRoot() / "b"};
  for (const fs::path& folder : folders) fs::create_directories(folder);
  std::string error;
  for (auto _ : state) {
    fs::current_path(folders[next]);
    if (!lockWorkingFolder(error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    next = 1 - next;
  }
  fs::current_path(scratchRoot());
}
BENCHMARK(BM_LockExistingFolder)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_LockNewFolder(benchmark::State& state) {
  static long number = 0;
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = scratchRoot() / ("new-" + std::to_string(number++));
    fs::create_directory(folder);
    fs::current_path(folder);
    state.ResumeTiming();
    if (!lockWorkingFolder(error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  fs::current_path(scratchRoot());
}
BENCHMARK(BM_LockNewFolder)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
