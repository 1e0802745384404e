/*
 * Throttles progress by time: each call measures the seconds since construction and since the last
 * line shown, then either returns early or writes to standard error.
 */
#include <unistd.h>

#include <cstdio>

#include "app/progress_display.h"
#include "clock/clock.h"
#include "io/io.h"
#include "optimum/optimum.h"

ProgressDisplay::ProgressDisplay(ProgressPhase shownPhase)
    : phase(shownPhase),
      terminal(isatty(STDERR_FILENO) == 1),
      startTicks(clockTicks()),
      lastShownTicks(startTicks) {}

void ProgressDisplay::show(long long done, long long total) {
  const int32_t now = clockTicks();
  const double elapsed = secondsBetween(startTicks, now);
  const double sinceShown = secondsBetween(lastShownTicks, now);
  const bool finished = done >= total;
  // The wait counts from construction, so a phase that finishes within it prints nothing, not even
  // its last line.
  if (phase == ProgressPhase::changes && !shownOnce && elapsed < (terminal ? 1.0 : 5.0)) return;
  if (terminal) {
    if (!finished && shownOnce && sinceShown < 0.2) return;
    drawProgressLine(progressText(done, total, elapsed, true, phase));
  } else {
    // lastShownTicks starts equal to startTicks, so the first line also waits five seconds unless
    // the work finishes sooner.
    if (!finished && sinceShown < 5.0) return;
    std::fputs(progressText(done, total, elapsed, false, phase).c_str(), stderr);
  }
  shownOnce = true;
  lastShownTicks = now;
}

void ProgressDisplay::close() { keepProgressLine(); }
