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

// cannotOpen: missing, a folder, or not openable; malformed: opened but refused (larger than
// kMaxDataFileBytes, a failed read, or data that is not a valid instance).
enum class ReadStatus { ok, cannotOpen, malformed };

// Parses the text of a data file into `out`. On a refused file returns false, leaves `out`
// unchanged and sets `error` to one line "FILE:LINE: section, row N: what is wrong" (FILE being
// `fileName`, LINE the line of the token at fault or of the end of the file, N the data row
// from 1), or "FILE: a plan's cost could exceed 2147483647: ..." with the bound and its parts
// when the data lets a plan's cost leave the 32-bit range.
bool parseInstance(const std::string& text, const std::string& fileName, Instance& out,
                   std::string& error);

// Reads the data file at `path` (at most kMaxDataFileBytes) into `out`. A file that cannot be
// opened prints "error in reading" on standard output and one line naming the file and the
// reason on standard error; a refused one prints its one line on standard error. Either way
// `out` is left unchanged.
ReadStatus readInstanceFile(const std::string& path, Instance& out);

// readInstanceFile into the global `instance`.
ReadStatus readInstance(const std::string& path = kDataFileName);
