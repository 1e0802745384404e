#pragma once

#include <cstddef>
#include <cstdint>

// Identity of a model text: a 128-bit hash of its exact bytes and their length. The result
// cache keys whole model files by it, the warm solves the text after a model's objective.
struct ModelKey {
  uint64_t hashHigh = 0;
  uint64_t hashLow = 0;
  uint64_t length = 0;
};

// Returns the key of `length` bytes.
ModelKey modelKey(const void* bytes, size_t length);

bool operator==(const ModelKey& a, const ModelKey& b);
