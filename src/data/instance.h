#pragma once

#include <cstdint>
#include <string>

#include "data/constants.h"

// The problem data, filled once at start-up and only read afterwards.
struct Instance {
  int32_t distance[kMachines][kMachines];           // [location u][location v]
  int32_t capable[kMachines][kMachines];            // [machine][product], 1 or 0
  int32_t transfer[kPeriods][kMachines][kMachines]; // [period][product q][product r]
  int32_t demand[kMachines][kPeriods];              // [product][period]
  int32_t rearrangementCost[kMachines];             // [location]
  int32_t capacityMax[kMachines];                   // [machine]
  int32_t capacityMin[kMachines];                   // [machine]
};

// The program's one instance; all zeros until readInstance fills it.
extern Instance instance;

enum class ReadStatus { ok, cannotOpen, malformed };

// Parses the text of a data file into `out`. On a malformed file returns false and sets `error`
// to one line naming `fileName`, the section, the data row (from 1) and what is wrong.
bool parseInstance(const std::string& text, const std::string& fileName, Instance& out,
                   std::string& error);

// Reads the data file at `path` into the global `instance`. A file that cannot be opened prints
// "error in reading" on standard output; a malformed one prints its error line on standard
// error and leaves `instance` unchanged.
ReadStatus readInstance(const std::string& path = kDataFileName);
