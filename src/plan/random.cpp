/*
 * Keeps one generator state for the whole program; each nextRandom call is counted, then answered
 * by the override source if set, which leaves the state unmoved.
 */
#include "plan/random.h"

namespace {
uint32_t state = 1;
long long drawCount = 0;
RandomSource overrideSource = nullptr;
}  // namespace

void seedRandom(uint32_t seed) { state = seed; }

int nextRandomFrom(uint32_t& from) {
  // Unsigned arithmetic wraps modulo 2^32; state 1 becomes 2745024 and yields 41.
  from = from * 214013u + 2531011u;
  return static_cast<int>((from >> 16) & 0x7fffu);
}

int nextRandom() {
  ++drawCount;
  if (overrideSource != nullptr) return overrideSource();
  return nextRandomFrom(state);
}

std::optional<uint32_t> previewRandom() {
  if (overrideSource != nullptr) return std::nullopt;
  return state;
}

long long randomDrawCount() { return drawCount; }

void setRandomSource(RandomSource source) { overrideSource = source; }
