#pragma once

// Random instances of the layout problem: six locations on a 3 x 3 grid (10 apart, Manhattan
// distances, so no two locations are at distance 0), random capabilities, transfers and
// demands, and machine capacities whose range sets how tight the assignment of products to
// machines is. Seeded, so that an instance is named by its seed and tightness.
#include <cstdint>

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

// Returns the instance of `seed` with the given tightness. Every product has a capable machine
// and every machine a product; whether the period models are feasible is for the caller to
// check.
Instance generateInstance(uint32_t seed, const Tightness& tightness);
