#pragma once

#include <cstdint>

#include "optimum/optimum.h"

// Progress of an optimum's table on standard error: a bar redrawn in place on a terminal,
// otherwise a line every few seconds and one at the end.
// The changes phase, mostly over in a moment, says nothing until it has run a second on a
// terminal or five seconds otherwise; once it has shown a line it shows its last one too.
struct ProgressDisplay {
  // Starts the clock and looks whether standard error is a terminal.
  explicit ProgressDisplay(ProgressPhase phase = ProgressPhase::models);
  void show(long long done, long long total);
  // Ends the bar's line so that later messages start on a line of their own.
  void close();

  ProgressPhase phase;
  bool terminal;
  int32_t startTicks;
  int32_t lastShownTicks;
  bool shownOnce = false;
};
