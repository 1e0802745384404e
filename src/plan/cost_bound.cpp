/*
 * Bounds how large a plan's cost can become and compares that with kMaxCost. The parts that depend
 * on the data alone are gathered once, copied, and completed with the unit flow cost and
 * rearrangement cost of a plan. The same structure also takes worst-case figures that cover every
 * plan at once. Whichever way it is filled, the verdict and the message both rest on value().
 */
#include "plan/cost_bound.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The total transfer and the summed largest flows of the instance's periods.
void periodFlows(const Instance& data, PlanCostBound& bound) {
  for (int s = 0; s < data.periods; ++s) {
    bound.totalTransfer += periodTotalTransfer(data, s);
    bound.pairFlow += largestMachinePairFlow(data, s);
  }
  bound.distances = distanceSum(data);
}

}  // namespace

__int128 PlanCostBound::value() const {
  // The casts come before the multiplications, so the products are 128-bit: 4e9 x 4e9 = 1.6e19
  // would already overflow a long long.
  return std::min(static_cast<__int128>(totalTransfer) * unitFlowCost,
                  static_cast<__int128>(pairFlow) * distances) +
         rearrangement;
}

bool PlanCostBound::fits() const { return value() <= kMaxCost; }

std::string PlanCostBound::text() const {
  // Must pick the same product as the minimum in value(), or the printed factors would not add up
  // to the printed bound; on a tie either one does.
  const bool byTransfer = static_cast<__int128>(totalTransfer) * unitFlowCost <=
                          static_cast<__int128>(pairFlow) * distances;
  const std::string parts =
      byTransfer ? std::to_string(totalTransfer) + " (total transfer) x " +
                       std::to_string(unitFlowCost) + " (largest cost per unit of flow of its rows)"
                 : std::to_string(pairFlow) +
                       " (largest flow between two machines, summed over the periods) x " +
                       std::to_string(distances) + " (sum of the distances)";
  return "its bound is " + decimalText(value()) + " = " + parts + " + " +
         std::to_string(rearrangement) + " (its rearrangement cost)";
}

long long rowUnitFlowCost(const Instance& data, const PlanRow& row) {
  const int n = data.machines;
  std::vector<long long> price(static_cast<size_t>(n) * n, 0);
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) {
      // The entries index `price` unchecked, so the row must hold machine numbers 0 to n - 1 only.
      // Row {0, 0, 1} gives price[0 -> 1] = distance[0][2] + distance[1][2].
      const int i = row[static_cast<size_t>(u)], k = row[static_cast<size_t>(v)];
      if (i != k) price[static_cast<size_t>(i) * n + k] += data.distance[u][v];
    }
  long long largest = 0;
  for (long long p : price) largest = std::max(largest, std::llabs(p));
  return largest;
}

PlanCostBound dataCostBound(const Instance& data) {
  PlanCostBound bound;
  periodFlows(data, bound);
  return bound;
}

PlanCostBound planCostBound(const Instance& data, const LayoutPlan& plan,
                            const PlanCostBound& ofData) {
  PlanCostBound bound = ofData;
  // The maximum starts afresh, so a unit cost already in `ofData` cannot carry over.
  bound.unitFlowCost = 0;
  for (const PlanRow& row : plan)
    bound.unitFlowCost = std::max(bound.unitFlowCost, rowUnitFlowCost(data, row));
  long long rearrangement = 0;
  for (size_t s = 1; s < plan.size(); ++s)
    rearrangement += transitionCost(plan[s - 1], plan[s], data.rearrangementCost);
  // The absolute value is taken of the net sum, so charges of opposite sign cancel first.
  bound.rearrangement = std::llabs(rearrangement);
  return bound;
}

PlanCostBound planCostBound(const Instance& data, const LayoutPlan& plan) {
  return planCostBound(data, plan, dataCostBound(data));
}

std::string planCostRefusal(const Instance& data, const LayoutPlan& plan, const char* command) {
  const PlanCostBound bound = planCostBound(data, plan);
  if (bound.fits()) return "";
  return std::string(command) + ": the plan's cost could exceed " + std::to_string(kMaxCost) +
         ": " + bound.text() +
         "; the cost of a plan whose rows are permutations of the machines stays within 32 bits";
}

bool everyPlanCostFits(const Instance& data) {
  const int n = data.machines;
  PlanCostBound bound = dataCostBound(data);
  long long positive = 0, negative = 0;
  for (int u = 0; u < n; ++u)
    for (int v = u + 1; v < n; ++v) {
      // A pair of locations adds at most one of its two directions to a given price, hence the
      // maximum: distances 4 and -2 add 4 to `positive` and 2 to `negative`.
      const long long a = data.distance[u][v], b = data.distance[v][u];
      positive += std::max({a, b, 0LL});
      negative += std::max({-a, -b, 0LL});
    }
  bound.unitFlowCost = std::max(positive, negative);
  for (int u = 0; u < n; ++u)
    bound.rearrangement +=
        std::llabs(static_cast<long long>(data.rearrangementCost[u])) * (data.periods - 1);
  return bound.fits();
}
