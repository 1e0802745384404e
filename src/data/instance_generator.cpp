#include "data/instance_generator.h"

#include <algorithm>
#include <cstdlib>
#include <random>

Instance generateInstance(uint32_t seed, const Tightness& tightness) {
  std::mt19937 random(seed);
  auto draw = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Instance data{};
  int cells[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::shuffle(cells, cells + 9, random);
  for (int u = 0; u < kMachines; ++u) {
    for (int v = 0; v < kMachines; ++v) {
      data.distance[u][v] =
          10 * (std::abs(cells[u] / 3 - cells[v] / 3) + std::abs(cells[u] % 3 - cells[v] % 3));
    }
  }
  std::bernoulli_distribution capable(tightness.capabilityDensity);
  for (int i = 0; i < kMachines; ++i)
    for (int q = 0; q < kMachines; ++q) data.capable[i][q] = capable(random) ? 1 : 0;
  // Machine i can always serve product i: no product or machine is left out.
  for (int i = 0; i < kMachines; ++i) data.capable[i][i] = 1;
  std::bernoulli_distribution flows(0.45);
  for (int s = 0; s < kPeriods; ++s)
    for (int q = 0; q < kMachines; ++q)
      for (int r = 0; r < kMachines; ++r)
        data.transfer[s][q][r] = (q != r && flows(random)) ? draw(1, 60) : 0;
  for (int q = 0; q < kMachines; ++q)
    for (int s = 0; s < kPeriods; ++s) data.demand[q][s] = draw(30, 70);
  for (int u = 0; u < kMachines; ++u) data.rearrangementCost[u] = draw(20, 70);
  for (int i = 0; i < kMachines; ++i) {
    data.capacityMax[i] = draw(tightness.capacityLow, tightness.capacityHigh);
    data.capacityMin[i] = draw(5, 20);
  }
  return data;
}
