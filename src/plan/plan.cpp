#include "plan/plan.h"

#include <utility>

#include "plan/random.h"

LayoutPlan zeroPlan() {
  LayoutPlan plan{};
  return plan;
}

PlacementMatrix buildPlacementMatrix(const LayoutPlan& plan) {
  PlacementMatrix x{};
  for (int s = 0; s < kPeriods; ++s) {
    for (int u = 0; u < kMachines; ++u) x[s][plan[s][u]][u] = 1;
  }
  return x;
}

long long transitionCost(const PlanRow& from, const PlanRow& to,
                         const int32_t (&rearrangementCost)[kMachines]) {
  long long cost = 0;
  for (int u = 0; u < kMachines; ++u) {
    if (from[u] != to[u]) cost += rearrangementCost[u];
  }
  return cost;
}

int drawIndex(int n) {
  // One 15-bit value covers n - 1 for every n used here; values of the incomplete top block
  // are drawn again so that every index is equally likely.
  for (;;) {
    const int v = nextRandom();
    if (v / n < kRandomMax / n || kRandomMax % n == n - 1) return v % n;
  }
}

void shuffleRow(PlanRow& row) {
  for (int i = 1; i < kMachines; ++i) {
    const int j = drawIndex(i + 1);
    std::swap(row[i], row[j]);
  }
}

LayoutPlan makeInitialPlan() {
  LayoutPlan plan = zeroPlan();
  for (int u = 0; u < kMachines; ++u) plan[0][u] = u;
  shuffleRow(plan[0]);
  plan[1] = plan[0];
  plan[2] = plan[0];
  return plan;
}

void printPlanListing(FILE* stream, const LayoutPlan& plan) {
  for (int s = 0; s < kPeriods; ++s) {
    for (int u = 0; u < kMachines; ++u)
      std::fprintf(stream, "%hu\t", static_cast<unsigned short>(plan[s][u]));
    std::fputs("\n", stream);
  }
  std::fputs("\n", stream);
}

bool isPermutationPlan(const LayoutPlan& plan) {
  for (const PlanRow& row : plan) {
    int seen = 0;
    for (int machine : row) {
      if (machine < 0 || machine >= kMachines || (seen & (1 << machine)) != 0) return false;
      seen |= 1 << machine;
    }
  }
  return true;
}
