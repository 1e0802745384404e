/*
 * Counts milliseconds on a clock that never runs backwards.
 */
#include "clock/clock.h"

#include <chrono>

int32_t clockTicks() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  // Past 2147483647 ms, about 24.8 days, the narrowed count turns negative.
  return static_cast<int32_t>(elapsed.count());
}
