/*
 * Checks that secondsBetween turns two signed 32-bit readings, counted in thousandths of a second,
 * into seconds even across a wrap: INT32_MAX to INT32_MIN is one step, 0.001 s.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "clock/clock.h"

namespace {

TEST(Clock, SecondsBetweenReadingsAcrossTheWrapOfTheCounter) {
  struct Case {
    const char* name;
    int32_t start, end;
    double seconds;
  };
  const Case cases[] = {
      {"no time", 1234, 1234, 0.0},
      {"one and a half seconds", 1000, 2500, 1.5},
      {"from the largest reading to the smallest", INT32_MAX, INT32_MIN, 0.001},
      {"across 0 after the counter wrapped", -2000, 3000, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(secondsBetween(c.start, c.end), c.seconds);
  }
}

}  // namespace
