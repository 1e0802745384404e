#include "eval/evaluation_records.h"

#include <cstdio>

#include "formats/result_formats.h"
#include "io/io.h"

void TimeLog::planCosted(const LayoutPlan&, int, double seconds, EvaluationState& state) {
  // The first entry that cannot be written ends the run: its record would be incomplete, and
  // every later write would fail the same way.
  FILE* log = openResultFile(kFitnessTimeFileName, "at");
  if (log == nullptr) {
    state.timeLogFailed = true;
    return;
  }
  std::fprintf(log, "%.2f\t\n ", seconds);
  if (!closeResultFile(log, kFitnessTimeFileName)) {
    state.timeLogFailed = true;
    return;
  }
  if (console_.showsDetail())
    console_.print("\n A sinle fitness evaluation = %.3f seconds\n", seconds);
  state.milpSeconds += seconds;
  ++state.milpSolveCount;
}

void BestEverRecord::planCosted(const LayoutPlan& plan, int cost, double, EvaluationState& state) {
  if (cost >= state.bestEverCost) return;
  state.bestEverCost = cost;
  state.bestEverPlan = plan;
  if (console_.showsDetail())
    console_.print("alg_best_fitness = %d\nAlg_Best Sequence =\n%s", cost,
                   planListingText(plan).c_str());
}
