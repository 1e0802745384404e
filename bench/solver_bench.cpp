// The solver stand-in on the period models of the bundled example, for 20 fixed random plans
// (60 models): reading a model (from memory, and from a file through CPXreadcopyprob), solving
// one cold through the program's solve sequence (median and slowest of the 60), and the three
// models of one plan written and answered from the result cache, as an evaluation does it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/instance.h"
#include "eval/solve_model.h"
#include "model/model_file.h"
#include "plan/plan.h"
#include "random/random.h"
#include "solver/lp/lp_reader.h"
#include "solver/solver_session.h"

namespace {

// The benchmark's one solver session, as a run has one.
StandInSession benchSolver;

// The 60 period model texts, plan by plan and period by period.
const std::vector<std::string>& modelTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    ModelTexts texts(benchExample());
    for (const LayoutPlan& plan : benchPlans()) {
      for (int period = 0; period < benchExample().periods; ++period) {
        all.push_back(periodModelText(texts, plan, period));
      }
    }
    return all;
  }();
  return texts;
}

// The solve of an evaluation, on a "model.lp" written beforehand. Returns the objective value,
// or -1 when there is none.
double solveWrittenModel() {
  const SolveOutcome result = solveModelFile(benchSolver, [] { return true; });
  return result.found ? result.objective : -1.0;
}

bool writeText(const std::string& text) {
  FILE* file = std::fopen(kModelFileName, "w");
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

void BM_ParsePeriodModel(benchmark::State& state) {
  const std::vector<std::string>& texts = modelTexts();
  size_t next = 0;
  int64_t bytes = 0;
  LpModel model;
  std::string error;
  for (auto _ : state) {
    const std::string& text = texts[next++ % texts.size()];
    if (!parseLpText(text.data(), text.size(), kModelFileName, model, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    bytes += static_cast<int64_t>(text.size());
  }
  state.SetBytesProcessed(bytes);
  state.counters["model_bytes"] = static_cast<double>(texts[0].size());
}

void BM_ReadPeriodModelFile(benchmark::State& state) {
  benchSolver.solverSetCacheEnabled(false);
  const std::vector<std::string>& texts = modelTexts();
  size_t next = 0;
  int status = 0;
  CPXENVptr env = benchSolver.CPXopenCPLEX(&status);
  for (auto _ : state) {
    state.PauseTiming();
    writeText(texts[next++ % texts.size()]);
    state.ResumeTiming();
    CPXLPptr lp = benchSolver.CPXcreateprob(env, &status, kModelFileName);
    if (benchSolver.CPXreadcopyprob(env, lp, kModelFileName, nullptr) != 0) {
      state.SkipWithError("CPXreadcopyprob failed");
      break;
    }
    benchSolver.CPXfreeprob(env, &lp);
  }
  benchSolver.CPXcloseCPLEX(&env);
  benchSolver.solverSetCacheEnabled(true);
}

void BM_SolvePeriodModelCold(benchmark::State& state) {
  static size_t next = 0;
  benchSolver.solverSetCacheEnabled(false);
  const std::vector<std::string>& texts = modelTexts();
  for (auto _ : state) {
    state.PauseTiming();
    writeText(texts[next++ % texts.size()]);
    state.ResumeTiming();
    if (solveWrittenModel() < 0) {
      state.SkipWithError("no objective value");
      break;
    }
  }
  benchSolver.solverSetCacheEnabled(true);
}

// Three period models of a plan, each written and then answered from the cache.
void BM_CachedPlanModels(benchmark::State& state) {
  benchSolver.solverSetCacheEnabled(true);
  static ModelTexts texts(benchExample());
  const int periods = benchExample().periods;
  static bool warmed = false;
  if (!warmed) {
    for (const LayoutPlan& plan : benchPlans()) {
      for (int period = 0; period < periods; ++period) {
        writePeriodModel(texts, plan, period);
        solveWrittenModel();
      }
    }
    warmed = true;
  }
  size_t next = 0;
  SolverStats before = benchSolver.solverStats();
  for (auto _ : state) {
    const LayoutPlan& plan = benchPlans()[next++ % benchPlans().size()];
    for (int period = 0; period < periods; ++period) {
      writePeriodModel(texts, plan, period);
      benchmark::DoNotOptimize(solveWrittenModel());
    }
  }
  if (benchSolver.solverStats().solved != before.solved)
    state.SkipWithError("a model was solved again");
}

BENCHMARK(BM_ParsePeriodModel)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPeriodModelFile)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolvePeriodModelCold)
    ->Iterations(1)
    ->Repetitions(3 * kBenchPlans)
    ->ComputeStatistics("max", slowest)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedPlanModels)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnTheExample(argc, argv); }
