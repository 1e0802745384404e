/*
 * Flattens one period of an instance into row-major arrays; the plan row affects only the prices,
 * and the period only the transfers and demands.
 */
#include "direct/period_problem.h"

std::vector<int64_t> rowPairPrices(int machines, const std::vector<int32_t>& distance,
                                   const std::vector<int>& row) {
  const size_t locations = row.size();
  std::vector<int64_t> price(static_cast<size_t>(machines) * machines, 0);
  for (size_t u = 0; u < locations; ++u)
    for (size_t v = 0; v < locations; ++v) {
      const int i = row[u], k = row[v];
      // A machine on several locations sums them: with row {0, 0, 1}, price(0,1) is distance(0,2)
      // + distance(1,2).
      if (i != k) price[static_cast<size_t>(i) * machines + k] += distance[u * locations + v];
    }
  return price;
}

PeriodProblem periodProblem(const Instance& data, int period, const PlanRow& row) {
  PeriodProblem problem;
  const int n = data.machines, p = data.products;
  problem.machines = n;
  problem.products = p;
  std::vector<int32_t> distance;
  distance.reserve(static_cast<size_t>(n) * n);
  // Rows are n wide here, but rowPairPrices steps by the length of the plan row, so that row must
  // have exactly n entries.
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) distance.push_back(data.distance[u][v]);
  problem.pairPrice = rowPairPrices(n, distance, row);
  problem.capable.reserve(static_cast<size_t>(n) * p);
  for (int i = 0; i < n; ++i)
    for (int q = 0; q < p; ++q) problem.capable.push_back(data.capable[i][q]);
  problem.transfer.reserve(static_cast<size_t>(p) * p);
  for (int q = 0; q < p; ++q)
    for (int r = 0; r < p; ++r) problem.transfer.push_back(data.transfer[period][q][r]);
  // The instance indexes demand by product first, but transfer by period first.
  for (int q = 0; q < p; ++q) problem.demand.push_back(data.demand[q][period]);
  problem.capacityMax = data.capacityMax;
  problem.capacityMin = data.capacityMin;
  return problem;
}
