#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/commands.h"
#include "data/instance.h"
#include "io/io.h"
#include "optimum/optimum.h"
#include "plan/clock.h"

namespace {

// Progress on standard error: a bar redrawn in place on a terminal, otherwise a line every few
// seconds and one at the end.
struct ProgressDisplay {
  bool terminal = false;
  int32_t startTicks = 0;
  int32_t lastShownTicks = 0;
  bool barShown = false;

  void show(int done, int total) {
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

  // Ends the bar's line so that later messages start on a line of their own.
  void close() {
    if (barShown) std::fputs("\n", stderr);
    barShown = false;
  }
};

}  // namespace

int optimumCommand(const OptimumOptions& options) {
  // The reader names the file and the reason of a refusal itself.
  if (readInstance(options.dataPath) != ReadStatus::ok) return 1;

  ProgressDisplay display;
  display.terminal = isatty(STDERR_FILENO) == 1;
  display.startTicks = clockTicks();
  display.lastShownTicks = display.startTicks;
  PeriodCostTable table;
  TableFailure failure;
  const TableStatus status = computePeriodCostTable(
      options.jobs, [&display](int done, int total) { display.show(done, total); }, table, failure);
  display.close();
  if (status != TableStatus::ok) {
    reportError("mlayout optimum: %s", failure.message.c_str());
    return 1;
  }

  OptimumPlan best;
  if (!bestPlanFromTable(table, instance.rearrangementCost, best)) {
    reportError("mlayout optimum: no period costs to choose from");
    return 1;
  }
  std::printf("optimum %lld\n", best.total);
  std::printf("rearrangement %lld\n", best.rearrangement);
  for (int s = 0; s < kPeriods; ++s) std::printf("period %d %d\n", s, best.period[s]);
  printPlanListing(stdout, best.plan);
  return standardOutputWritten("mlayout optimum") ? 0 : 1;
}
