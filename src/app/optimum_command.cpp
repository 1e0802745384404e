#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/commands.h"
#include "data/instance.h"
#include "optimum/optimum.h"
#include "plan/clock.h"

namespace {

// Parses a whole number of at least 1 written in plain digits.
bool parseJobs(const std::string& text, int& jobs) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < 1) return false;
  jobs = static_cast<int>(value);
  return true;
}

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

int usageError(const std::string& message) {
  std::fprintf(stderr, "mlayout optimum: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int optimumCommand(const std::vector<std::string>& args) {
  std::string dataPath = kDataFileName;
  const unsigned cores = std::thread::hardware_concurrency();
  int jobs = cores > 0 && cores <= INT_MAX ? static_cast<int>(cores) : 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option != "--data" && option != "--jobs")
      return usageError("unknown argument '" + option + "'");
    if (i + 1 >= args.size()) return usageError(option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--data") {
      dataPath = value;
    } else if (!parseJobs(value, jobs)) {
      return usageError("--jobs needs a whole number of at least 1, got '" + value + "'");
    }
  }

  if (readInstance(dataPath) != ReadStatus::ok) return 2;

  ProgressDisplay display;
  display.terminal = isatty(STDERR_FILENO) == 1;
  display.startTicks = clockTicks();
  display.lastShownTicks = display.startTicks;
  PeriodCostTable table;
  TableFailure failure;
  const TableStatus status = computePeriodCostTable(
      jobs, [&display](int done, int total) { display.show(done, total); }, table, failure);
  display.close();
  if (status != TableStatus::ok) {
    std::fprintf(stderr, "mlayout optimum: %s\n", failure.message.c_str());
    return 1;
  }

  OptimumPlan best;
  if (!bestPlanFromTable(table, instance.rearrangementCost, best)) {
    std::fputs("mlayout optimum: no period costs to choose from\n", stderr);
    return 1;
  }
  std::printf("optimum %lld\n", best.total);
  std::printf("rearrangement %lld\n", best.rearrangement);
  for (int s = 0; s < kPeriods; ++s) std::printf("period %d %d\n", s, best.period[s]);
  printPlanListing(stdout, best.plan);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
