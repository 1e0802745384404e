#pragma once

// Random instances of the layout problem for measurements, of the classic sizes (six machines
// and products, three periods): six locations on a 3 x 3 grid (10 apart, Manhattan distances, so
// no two locations are at distance 0), random capabilities, transfers and demands, and machine
// capacities whose range sets how tight the assignment of products to machines is.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "data/instance.h"

struct Tightness {
  const char* name;
  double capabilityDensity;  // chance that a machine can serve a product
  int capacityLow;           // capacityMax is drawn from [capacityLow, capacityHigh]
  int capacityHigh;
};

constexpr Tightness kTight{"tight", 0.35, 70, 95};
constexpr Tightness kMedium{"medium", 0.45, 90, 130};
constexpr Tightness kLoose{"loose", 0.6, 150, 250};

// The instance of `seed` with the given tightness. Every product has a capable machine and
// every machine a product; whether the models are feasible is for the caller to check.
inline Instance generateInstance(uint32_t seed, const Tightness& tightness) {
  std::mt19937 random(seed);
  auto draw = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Instance data = makeDesignInstance();
  int cells[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::shuffle(cells, cells + 9, random);
  for (int u = 0; u < kDesignMachines; ++u) {
    for (int v = 0; v < kDesignMachines; ++v) {
      data.distance[u][v] =
          10 * (std::abs(cells[u] / 3 - cells[v] / 3) + std::abs(cells[u] % 3 - cells[v] % 3));
    }
  }
  std::bernoulli_distribution capable(tightness.capabilityDensity);
  for (int i = 0; i < kDesignMachines; ++i)
    for (int q = 0; q < kDesignProducts; ++q) data.capable[i][q] = capable(random) ? 1 : 0;
  // Machine i can always serve product i: no product or machine is left out.
  for (int i = 0; i < kDesignMachines; ++i) data.capable[i][i] = 1;
  std::bernoulli_distribution flows(0.45);
  for (int s = 0; s < kDesignPeriods; ++s)
    for (int q = 0; q < kDesignProducts; ++q)
      for (int r = 0; r < kDesignProducts; ++r)
        data.transfer[s][q][r] = (q != r && flows(random)) ? draw(1, 60) : 0;
  for (int q = 0; q < kDesignProducts; ++q)
    for (int s = 0; s < kDesignPeriods; ++s) data.demand[q][s] = draw(30, 70);
  for (int u = 0; u < kDesignMachines; ++u) data.rearrangementCost[u] = draw(20, 70);
  for (int i = 0; i < kDesignMachines; ++i) {
    data.capacityMax[i] = draw(tightness.capacityLow, tightness.capacityHigh);
    data.capacityMin[i] = draw(5, 20);
  }
  return data;
}
