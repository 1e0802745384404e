#include "direct/period_problem.h"

std::vector<int64_t> rowPairPrices(int machines, const std::vector<int32_t>& distance,
                                   const std::vector<int>& row) {
  const size_t locations = row.size();
  std::vector<int64_t> price(static_cast<size_t>(machines) * machines, 0);
  for (size_t u = 0; u < locations; ++u)
    for (size_t v = 0; v < locations; ++v) {
      const int i = row[u], k = row[v];
      if (i != k) price[static_cast<size_t>(i) * machines + k] += distance[u * locations + v];
    }
  return price;
}

PeriodProblem periodProblem(const Instance& data, int period, const PlanRow& row) {
  PeriodProblem problem;
  problem.machines = kMachines;
  problem.products = kMachines;
  std::vector<int32_t> distance;
  for (int u = 0; u < kMachines; ++u)
    for (int v = 0; v < kMachines; ++v) distance.push_back(data.distance[u][v]);
  problem.pairPrice = rowPairPrices(kMachines, distance, std::vector<int>(row.begin(), row.end()));
  for (int i = 0; i < kMachines; ++i)
    for (int q = 0; q < kMachines; ++q) problem.capable.push_back(data.capable[i][q]);
  for (int q = 0; q < kMachines; ++q)
    for (int r = 0; r < kMachines; ++r) problem.transfer.push_back(data.transfer[period][q][r]);
  for (int q = 0; q < kMachines; ++q) problem.demand.push_back(data.demand[q][period]);
  problem.capacityMax.assign(data.capacityMax, data.capacityMax + kMachines);
  problem.capacityMin.assign(data.capacityMin, data.capacityMin + kMachines);
  return problem;
}
