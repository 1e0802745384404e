#include "eval/evaluate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/instance.h"
#include "eval/eval_parts.h"
#include "io/io.h"
#include "model/model_writer.h"
#include "plan/clock.h"

int evaluationCount = 0;
int milpSolveCount = 0;
double milpSeconds = 0.0;
int bestEverCost = kMaxCost;
LayoutPlan bestEverPlan{};
bool modelFileFailed = false;

namespace {

constexpr int64_t kMinCost = INT32_MIN;

int clampCost(int64_t value) {
  if (value > kMaxCost) return kMaxCost;
  if (value < kMinCost) return static_cast<int>(kMinCost);
  return static_cast<int>(value);
}

void reportMissingObjective(int period, const std::string& reason) {
  reportError("period %d has no objective value: %s; the plan costs %d", period, reason.c_str(),
              kMaxCost);
}

// One period: a fresh environment and a freshly written "model.lp". Returns the outcome and
// sets `value` when the solve gave an objective value. A model that was not written is reported
// as a period without an objective unless `quietWhenNotWritten`: its writer has said why.
SolveOutcome solvePeriod(const LayoutPlan& plan, const PlacementMatrix& x, int period, int& value,
                         bool quietWhenNotWritten) {
  const SolveOutcome result =
      solveModelFile([&plan, &x, period] { return writePeriodModel(plan, x, period); });
  if (result.found) {
    value = truncateObjective(result.objective);
  } else if (!(quietWhenNotWritten && result.run == SolveRun::modelNotWritten)) {
    reportMissingObjective(period, result.message);
  }
  return result;
}

// The three periods of costPlan; with `stopWhenNotWritten` the first model file that cannot be
// written ends the cost there, the later periods unsolved.
PlanCost costPeriods(const LayoutPlan& plan, bool stopWhenNotWritten) {
  PlanCost cost{};
  cost.total = kMaxCost;
  if (!hasMachineNumbersOnly(plan)) {
    reportError("the plan has a machine number outside 0 to %d; it costs %d", kMachines - 1,
                kMaxCost);
    return cost;
  }
  const PlacementMatrix x = buildPlacementMatrix(plan);
  // Summed in 64 bits so that large costs saturate at kMaxCost instead of wrapping.
  int64_t total = rearrangementConstant(x);
  cost.rearrangement = clampCost(total);
  cost.complete = true;
  for (int s = 0; s < kPeriods; ++s) {
    const SolveOutcome result = solvePeriod(plan, x, s, cost.period[s], stopWhenNotWritten);
    cost.solved[s] = result.found;
    if (cost.solved[s]) {
      total += cost.period[s];
    } else {
      cost.complete = false;
    }
    if (result.run == SolveRun::modelNotWritten) {
      cost.modelNotWritten = true;
      if (stopWhenNotWritten) break;
    }
  }
  if (cost.complete) cost.total = clampCost(total);
  return cost;
}

}  // namespace

// Entries are used as indices into the placement matrix and the instance.
bool hasMachineNumbersOnly(const LayoutPlan& plan) {
  for (const PlanRow& row : plan)
    for (int machine : row)
      if (machine < 0 || machine >= kMachines) return false;
  return true;
}

int truncateObjective(double objective) {
  if (std::isnan(objective)) return kMaxCost;
  const double truncated = std::trunc(objective);
  if (truncated >= static_cast<double>(kMaxCost)) return kMaxCost;
  if (truncated <= static_cast<double>(kMinCost)) return static_cast<int>(kMinCost);
  return static_cast<int>(truncated);
}

PlanCost costPlan(const LayoutPlan& plan) { return costPeriods(plan, false); }

int evaluatePlan(LayoutPlan plan) {
  if (modelFileFailed) return kMaxCost;
  const int32_t startTicks = clockTicks();
  ++evaluationCount;

  const PlanCost planCost = costPeriods(plan, true);
  // Without a model file no later evaluation can give a cost either: the search stops here.
  if (planCost.modelNotWritten) {
    modelFileFailed = true;
    return kMaxCost;
  }
  const int cost = planCost.total;

  if (cost < bestEverCost) {
    bestEverCost = cost;
    bestEverPlan = plan;
    if (consoleShowsDetail()) {
      std::printf("alg_best_fitness = %d\n", cost);
      std::printf("Alg_Best Sequence =\n");
      printPlanListing(stdout, bestEverPlan);
    }
  }

  const int32_t endTicks = clockTicks();
  // Tick readings are 32-bit; their difference is taken modulo 2^32 like the readings.
  const int32_t ticks =
      static_cast<int32_t>(static_cast<uint32_t>(endTicks) - static_cast<uint32_t>(startTicks));
  const double seconds = ticks / kTicksPerSecond;

  FILE* log = openResultFile(kFitnessTimeFileName, "at");
  if (log == nullptr) return cost;
  std::fprintf(log, "%.2f\t\n ", seconds);
  if (!closeResultFile(log, kFitnessTimeFileName)) return cost;
  if (consoleShowsDetail()) {
    std::printf("\n");
    std::printf(" A sinle fitness evaluation = %.3f seconds\n", seconds);
  }
  milpSeconds += seconds;
  ++milpSolveCount;
  return cost;
}
