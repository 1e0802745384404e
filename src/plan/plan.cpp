/*
 * Creates, shuffles, compares, checks and prints layout plans. A random plan starts as the
 * identity row, is shuffled with indices from drawIndex, and is then repeated for the other
 * periods. The functions that index by machine number or compare rows do not test their input; the
 * predicates towards the end do that.
 */
#include "plan/plan.h"

#include <utility>

LayoutPlan zeroPlan(int machines, int periods) {
  return LayoutPlan(static_cast<size_t>(periods), PlanRow(static_cast<size_t>(machines), 0));
}

PlacementMatrix buildPlacementMatrix(const LayoutPlan& plan) {
  const size_t machines = static_cast<size_t>(planMachines(plan));
  PlacementMatrix x(plan.size(),
                    std::vector<std::vector<int>>(machines, std::vector<int>(machines, 0)));
  for (size_t s = 0; s < plan.size(); ++s) {
    // A machine repeated in a row gets several ones, while each location still has exactly one.
    for (size_t u = 0; u < machines; ++u) x[s][static_cast<size_t>(plan[s][u])][u] = 1;
  }
  return x;
}

long long transitionCost(const PlanRow& from, const PlanRow& to,
                         const std::vector<int32_t>& rearrangementCost) {
  long long cost = 0;
  for (size_t u = 0; u < from.size(); ++u) {
    // Going from {0, 1, 2} to {1, 0, 2} costs rearrangementCost[0] + rearrangementCost[1].
    if (from[u] != to[u]) cost += rearrangementCost[u];
  }
  return cost;
}

int drawIndex(RandomGenerator& random, int n) {
  // One 15-bit value covers n - 1 for every n used here; values of the incomplete top block
  // are drawn again so that every index is equally likely.
  for (;;) {
    const int v = random.next();
    // For n = 3 the last full block ends at 32765, so 32766 and 32767 are drawn again; for n = 4
    // the remainder is 3 = n - 1, the top block is complete and every value is accepted.
    if (v / n < kRandomMax / n || kRandomMax % n == n - 1) return v % n;
  }
}

void shuffleRow(RandomGenerator& random, PlanRow& row) {
  for (size_t i = 1; i < row.size(); ++i) {
    const int j = drawIndex(random, static_cast<int>(i) + 1);
    std::swap(row[i], row[static_cast<size_t>(j)]);
  }
}

LayoutPlan makeInitialPlan(RandomGenerator& random, int machines, int periods) {
  LayoutPlan plan = zeroPlan(machines, periods);
  for (int u = 0; u < machines; ++u) plan[0][static_cast<size_t>(u)] = u;
  shuffleRow(random, plan[0]);
  // Equal rows make every transition of the starting plan free.
  for (size_t s = 1; s < plan.size(); ++s) plan[s] = plan[0];
  return plan;
}

std::string planListingText(const LayoutPlan& plan) {
  std::string text;
  for (const PlanRow& row : plan) {
    // The cast wraps as %hu does: an entry of -1 is listed as 65535.
    for (int machine : row) text += std::to_string(static_cast<unsigned short>(machine)) + "\t";
    text += "\n";
  }
  return text + "\n";
}

void printPlanListing(FILE* stream, const LayoutPlan& plan) {
  std::fputs(planListingText(plan).c_str(), stream);
}

bool hasPlanShape(const LayoutPlan& plan, int machines, int periods) {
  if (planPeriods(plan) != periods) return false;
  for (const PlanRow& row : plan)
    if (static_cast<int>(row.size()) != machines) return false;
  return true;
}

bool isPermutationPlan(const LayoutPlan& plan) {
  for (const PlanRow& row : plan) {
    std::vector<bool> seen(row.size(), false);
    for (int machine : row) {
      // The range tests must precede the lookup in `seen`. N distinct entries within 0 to N - 1
      // leave no machine out, so no further pass is needed.
      if (machine < 0 || machine >= static_cast<int>(row.size()) ||
          seen[static_cast<size_t>(machine)])
        return false;
      seen[static_cast<size_t>(machine)] = true;
    }
  }
  return true;
}

bool hasMachineNumbersOnly(const LayoutPlan& plan) {
  for (const PlanRow& row : plan)
    for (int machine : row)
      if (machine < 0 || machine >= static_cast<int>(row.size())) return false;
  return true;
}

std::string periodsAdjective(int periods) {
  static const char* const kWords[] = {"", "one-period", "two-period", "three-period"};
  // Zero stays outside the table and gives "0-period".
  if (periods >= 1 && periods <= 3) return kWords[periods];
  return std::to_string(periods) + "-period";
}
