// Time of one plan evaluation on the bundled example: three period models written, read and
// solved, the time log written. Cold: the solver's result cache is off, so every model is
// solved. Cached: the plan's three models were solved just before, so every answer comes from
// the cache. Each repetition evaluates the next of 20 fixed random plans; read the median.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "data/instance.h"
#include "eval/evaluation.h"
#include "plan/plan.h"
#include "random/random.h"
#include "solver/solver.h"

namespace {

// evaluatePlan prints its time lines; they go to /dev/null while a benchmark runs.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

void evaluate(benchmark::State& state, bool cached) {
  static int next = 0;
  Evaluation evaluation(benchExample(), EvaluationSettings{cached});
  QuietStdout quiet;
  for (auto _ : state) {
    const LayoutPlan& plan = benchPlans()[next++ % kBenchPlans];
    if (cached) {
      state.PauseTiming();
      evaluation.costPlan(plan);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(evaluation.evaluatePlan(plan));
  }
}

void BM_EvaluatePlanCold(benchmark::State& state) { evaluate(state, false); }
void BM_EvaluatePlanCached(benchmark::State& state) { evaluate(state, true); }

BENCHMARK(BM_EvaluatePlanCold)
    ->Iterations(1)
    ->Repetitions(kBenchPlans)
    ->ComputeStatistics("max", slowest)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluatePlanCached)
    ->Iterations(1)
    ->Repetitions(kBenchPlans)
    ->ComputeStatistics("max", slowest)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnTheExample(argc, argv); }
