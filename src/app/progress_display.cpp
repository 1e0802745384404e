#include <unistd.h>

#include <cstdio>

#include "app/commands.h"
#include "optimum/optimum.h"
#include "clock/clock.h"

ProgressDisplay::ProgressDisplay()
    : terminal(isatty(STDERR_FILENO) == 1), startTicks(clockTicks()), lastShownTicks(startTicks) {}

void ProgressDisplay::show(int done, int total) {
  const int32_t now = clockTicks();
  const double elapsed = (now - startTicks) / kTicksPerSecond;
  const bool finished = done >= total;
  if (terminal) {
    if (!finished && barShown && now - lastShownTicks < 200) return;
    std::fprintf(stderr, "\r%s\033[K", progressText(done, total, elapsed, true).c_str());
    std::fflush(stderr);
    barShown = true;
  } else {
    if (!finished && now - lastShownTicks < 5000) return;
    std::fputs(progressText(done, total, elapsed, false).c_str(), stderr);
  }
  lastShownTicks = now;
}

void ProgressDisplay::close() {
  if (barShown) std::fputs("\n", stderr);
  barShown = false;
}
