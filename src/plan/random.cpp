#include "plan/random.h"

namespace {
uint32_t state = 1;
long long drawCount = 0;
RandomSource overrideSource = nullptr;
}  // namespace

void seedRandom(uint32_t seed) { state = seed; }

int nextRandom() {
  ++drawCount;
  if (overrideSource != nullptr) return overrideSource();
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7fffu);
}

long long randomDrawCount() { return drawCount; }

void setRandomSource(RandomSource source) { overrideSource = source; }
