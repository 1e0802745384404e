#pragma once

#include <cstdint>

// Milliseconds of steady wall time since the first call, as a 32-bit tick count (1000 ticks per
// second).
int32_t clockTicks();

constexpr double kTicksPerSecond = 1000.0;

// The seconds from tick reading `start` to `end`. The difference is taken in 32-bit arithmetic,
// like the readings, so a tick counter that wraps still gives the right duration.
inline double secondsBetween(int32_t start, int32_t end) {
  const auto ticks =
      static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start));
  return static_cast<double>(ticks) / kTicksPerSecond;
}
