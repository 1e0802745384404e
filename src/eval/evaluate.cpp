#include "eval/evaluate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/instance.h"
#include "io/io.h"
#include "model/model_writer.h"
#include "plan/clock.h"

int evaluationCount = 0;
int milpSolveCount = 0;
double milpSeconds = 0.0;
int bestEverCost = kMaxCost;
LayoutPlan bestEverPlan{};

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

// Entries are used as indices into the placement matrix and the instance.
bool hasMachineNumbersOnly(const LayoutPlan& plan) {
  for (const PlanRow& row : plan)
    for (int machine : row)
      if (machine < 0 || machine >= kMachines) return false;
  return true;
}

// One period: a fresh environment and a freshly written "model.lp". Returns true and sets
// `value` when the solve gave an objective value.
bool solvePeriod(const LayoutPlan& plan, const PlacementMatrix& x, int period, int& value) {
  const SolveOutcome result =
      solveModelFile([&plan, &x, period] { return writePeriodModel(plan, x, period); });
  if (!result.found) {
    reportMissingObjective(period, result.message);
    return false;
  }
  value = truncateObjective(result.objective);
  return true;
}

}  // namespace

int truncateObjective(double objective) {
  if (std::isnan(objective)) return kMaxCost;
  const double truncated = std::trunc(objective);
  if (truncated >= static_cast<double>(kMaxCost)) return kMaxCost;
  if (truncated <= static_cast<double>(kMinCost)) return static_cast<int>(kMinCost);
  return static_cast<int>(truncated);
}

PlanCost costPlan(const LayoutPlan& plan) {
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
    cost.solved[s] = solvePeriod(plan, x, s, cost.period[s]);
    if (cost.solved[s]) {
      total += cost.period[s];
    } else {
      cost.complete = false;
    }
  }
  if (cost.complete) cost.total = clampCost(total);
  return cost;
}

int evaluatePlan(LayoutPlan plan) {
  const int32_t startTicks = clockTicks();
  ++evaluationCount;

  const int cost = costPlan(plan).total;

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

  FILE* log = std::fopen(kFitnessTimeFileName, "at");
  if (log == nullptr) {
    reportError("Yazma Hatasi");
    return cost;
  }
  const bool written = std::fprintf(log, "%.2f\t\n ", seconds) > 0;
  if (std::fclose(log) != 0 || !written) {
    reportError("Yazma Hatasi");
    return cost;
  }
  if (consoleShowsDetail()) {
    std::printf("\n");
    std::printf(" A sinle fitness evaluation = %.3f seconds\n", seconds);
  }
  milpSeconds += seconds;
  ++milpSolveCount;
  return cost;
}
