// Time of one plan evaluation on the bundled example: three period models written, read and
// solved, the time log written. Cold: the solver's result cache is off, so every model is
// solved. Cached: the plan's three models were solved just before, so every answer comes from
// the cache. Each repetition evaluates the next of 20 fixed random plans; read the median.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "data/instance.h"
#include "eval/evaluation.h"
#include "eval/evaluation_records.h"
#include "io/console.h"
#include "plan/plan.h"
#include "random/random.h"
#include "solver/solver.h"

namespace {

// A detailed console whose lines go nowhere: the time lines and the best-ever listings are made
// as in a run, and dropped.
class DroppingConsole : public Console {
 public:
  void write(const std::string&) override {}
  bool showsDetail() const override { return true; }
};

void evaluate(benchmark::State& state, bool cached) {
  static int next = 0;
  Evaluation evaluation(benchExample(), EvaluationSettings{cached});
  DroppingConsole console;
  BestEverRecord bestEver(console);
  TimeLog timeLog(console);
  evaluation.addObserver(bestEver);
  evaluation.addObserver(timeLog);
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
