#pragma once

#include <cstdint>

// Milliseconds of steady wall time since the first call, as a 32-bit tick count (1000 ticks per
// second).
int32_t clockTicks();

constexpr double kTicksPerSecond = 1000.0;
