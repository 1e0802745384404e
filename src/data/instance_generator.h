#pragma once

#include <cstdint>
#include <string>

#include "data/instance.h"

// Random instances of the layout problem, for experiments and measurements: the same instance
// for the same settings on every machine (the generator's own draws, no library distribution).
//
// Locations stand on a grid, 10 apart, with Manhattan distances between them (so no two are at
// distance 0). Every machine can serve some products and every product has machines that can
// serve it. Demands lie between 30 and 70 per period; a machine's upper capacity lets it serve a
// few products' demand, fewer the tighter the instance; lower capacities lie between 5 and 20.
// Transfers keep a share of their product pairs from one period to the next and change the
// rest. Values are kept small enough for every plan's cost to stay within 32 bits.

// How tight the assignment of products to machines is.
enum class Tightness { tight, medium, loose };

// Parses "tight", "medium" or "loose"; false otherwise.
bool parseTightness(const std::string& text, Tightness& tightness);
const char* tightnessName(Tightness tightness);

struct GeneratorSettings {
  int machines = kDesignMachines;
  int products = kDesignProducts;
  int periods = kDesignPeriods;
  uint32_t seed = 1;
  Tightness tightness = Tightness::medium;
};

// The instance of these settings (sizes within the reader's limits).
Instance generateInstance(const GeneratorSettings& settings);
