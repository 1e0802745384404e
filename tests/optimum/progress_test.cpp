/*
 * Checks the progress text made from a done count, a total, the elapsed time and a phase, as a bar
 * or as a plain sentence, with one independent call per table row.
 */
#include <gtest/gtest.h>

#include <string>

#include "optimum/optimum.h"

namespace {

TEST(ProgressText, ShowsDoneTotalElapsedAndTimeLeft) {
  const struct {
    long long done;
    long long total;
    // In seconds; 125.4 shows as 2:05, and an hours field appears once 3600 is reached.
    double elapsed;
    // True gives a 30-cell bar with no newline, where a part-filled cell stays blank: 20160 of
    // 80640 is 7.5 cells, so 7 are drawn. False gives a sentence ending in a newline.
    bool bar;
    ProgressPhase phase;
    // Time left assumes the pace so far: 540 of 2160 in 1234 s leaves 1234 x 1620 / 540 = 3702 s,
    // or 1:01:42. With nothing done there is no pace, hence the question mark.
    const char* expected;
  } cases[] = {
      {0, 2160, 0.0, true, ProgressPhase::models,
       "[                              ] 0/2160  elapsed 0:00  left ?"},
      {1080, 2160, 60.0, true, ProgressPhase::models,
       "[###############               ] 1080/2160  elapsed 1:00  left 1:00"},
      {2160, 2160, 125.4, true, ProgressPhase::models,
       "[##############################] 2160/2160  elapsed 2:05  left 0:00"},
      {540, 2160, 1234.0, false, ProgressPhase::models,
       "optimum: 540/2160 models solved, elapsed 20:34, about 1:01:42 left\n"},
      {0, 2160, 3.0, false, ProgressPhase::models,
       "optimum: 0/2160 models solved, elapsed 0:03, about ? left\n"},
      {2160, 2160, 75.0, false, ProgressPhase::models,
       "optimum: 2160/2160 models solved in 1:15\n"},
      // After the models, the rows of each period compared with those of the next.
      {20160, 80640, 12.0, true, ProgressPhase::changes,
       "[#######                       ] 20160/80640 rows, changes between periods  elapsed 0:12  "
       "left 0:36"},
      {20160, 80640, 12.0, false, ProgressPhase::changes,
       "optimum: 20160/80640 rows compared for the changes between periods, elapsed 0:12, about "
       "0:36 left\n"},
      {80640, 80640, 47.0, false, ProgressPhase::changes,
       "optimum: 80640/80640 rows compared for the changes between periods in 0:47\n"},
      // Counts past the int range: 13 machines, 13! rows over one change.
      {3113510400, 6227020800, 3600.0, false, ProgressPhase::changes,
       "optimum: 3113510400/6227020800 rows compared for the changes between periods, elapsed "
       "1:00:00, about 1:00:00 left\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(progressText(c.done, c.total, c.elapsed, c.bar, c.phase), c.expected);
  }
}

}  // namespace
