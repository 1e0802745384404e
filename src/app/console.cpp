/*
 * Gives commands their default job count, a check that standard output really took what they
 * printed, and a progress display on standard error. The display picks its form once, when
 * constructed: a bar redrawn in place on a terminal, plain lines elsewhere. Calls of show are
 * throttled against the last one drawn, and close ends the bar's line.
 */
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/commands.h"
#include "io/io.h"
#include "optimum/optimum.h"
#include "plan/clock.h"

int defaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 && cores <= INT_MAX ? static_cast<int>(cores) : 1;
}

bool standardOutputWritten(const char* command) {
  // Later calls still return false after a failure, but the message is printed once per process.
  static bool reported = false;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int reason = errno;
  if (flushed && std::ferror(stdout) == 0) return true;
  if (!reported) {
    // The error flag stays set once a write failed; the reason is known when this flush failed.
    reportError("%s: cannot write standard output%s%s", command, reason != 0 ? ": " : "",
                reason != 0 ? std::strerror(reason) : "");
    reported = true;
  }
  return false;
}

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
    // The first line waits too, since lastShownTicks begins at the start: work that ends within
    // 5000 ticks prints its last line only.
    if (!finished && now - lastShownTicks < 5000) return;
    std::fputs(progressText(done, total, elapsed, false).c_str(), stderr);
  }
  lastShownTicks = now;
}

void ProgressDisplay::close() {
  if (barShown) std::fputs("\n", stderr);
  barShown = false;
}
