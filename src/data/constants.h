#pragma once

#include <cstddef>
#include <cstdint>

// Limits and file names shared by every subsystem. The sizes of a problem (machines, products,
// periods) come from its data file: see Instance.

// Largest 32-bit cost: start of every running minimum, the cost of a plan that could not be
// solved, and the big-M constant of the models.
constexpr int32_t kMaxCost = 2147483647;
constexpr int32_t kBigM = 2147483647;

// Largest data file the reader takes; one of the largest sizes is well under a megabyte.
constexpr size_t kMaxDataFileBytes = size_t(1) << 20;

// Fixed file names in the working directory (the result files: formats/result_formats.h).
constexpr const char* kDataFileName = "DATA32_1.txt";
constexpr const char* kModelFileName = "model.lp";
