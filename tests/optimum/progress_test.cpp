/*
 * Compares progressText's exact output, as a bar and as a plain line, at the start, partway and
 * when done.
 */
#include <gtest/gtest.h>

#include <string>

#include "optimum/optimum.h"

namespace {

TEST(ProgressText, ShowsDoneTotalElapsedAndTimeLeft) {
  // Time left scales elapsed time by the models still open: 540 took 1234 s, so 1620 more need
  // 1234 * 1620 / 540 = 3702 s, or 1:01:42.
  const struct {
    int done;
    int total;
    double elapsed;
    bool bar;
    const char* expected;
  } cases[] = {
      {0, 2160, 0.0, true, "[                              ] 0/2160  elapsed 0:00  left ?"},
      {1080, 2160, 60.0, true,
       "[###############               ] 1080/2160  elapsed 1:00  left 1:00"},
      {2160, 2160, 125.4, true,
       "[##############################] 2160/2160  elapsed 2:05  left 0:00"},
      {540, 2160, 1234.0, false,
       "optimum: 540/2160 models solved, elapsed 20:34, about 1:01:42 left\n"},
      {0, 2160, 3.0, false, "optimum: 0/2160 models solved, elapsed 0:03, about ? left\n"},
      {2160, 2160, 75.0, false, "optimum: 2160/2160 models solved in 1:15\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(progressText(c.done, c.total, c.elapsed, c.bar), c.expected);
  }
}

}  // namespace
