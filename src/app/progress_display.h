#pragma once

#include <cstdint>

// Progress of an optimum's table on standard error: a bar redrawn in place on a terminal,
// otherwise a line every few seconds and one at the end.
struct ProgressDisplay {
  ProgressDisplay();  // starts the clock and looks whether standard error is a terminal
  void show(int done, int total);
  // Ends the bar's line so that later messages start on a line of their own.
  void close();

  bool terminal;
  int32_t startTicks;
  int32_t lastShownTicks;
  bool shownOnce = false;
};
