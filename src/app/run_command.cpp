#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/commands.h"
#include "report/report.h"
#include "search/driver.h"
#include "solver/solver.h"

namespace {

int usageError(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "mlayout: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// A seed is a whole number 0 to 4294967295, digits only.
bool parseSeed(const std::string& text, uint32_t& seed) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (value > UINT32_MAX) return false;
  seed = static_cast<uint32_t>(value);
  return true;
}

bool statsWanted() {
  const char* value = std::getenv("MLAYOUT_STATS");
  return value != nullptr && std::string(value) == "1";
}

}  // namespace

int runCommand(const std::vector<std::string>& args) {
  std::optional<uint32_t> seed;
  bool cacheEnabled = true;
  for (size_t n = 0; n < args.size(); ++n) {
    const std::string& arg = args[n];
    if (arg == "--seed") {
      if (n + 1 == args.size()) return usageError("--seed needs a value");
      uint32_t value = 0;
      if (!parseSeed(args[n + 1], value))
        return usageError("--seed needs a whole number 0 to 4294967295, found '" + args[n + 1] +
                          "'");
      seed = value;
      ++n;
    } else if (arg == "--no-cache") {
      cacheEnabled = false;
    } else {
      return usageError("unknown argument '" + arg + "'");
    }
  }
  if (!cacheEnabled) solverSetCacheEnabled(false);

  RunState run;
  int status = runGreatDeluge(seed, run);
  if (status == 0) status = finishRun(run.overallBestCost, run.overallBestPlan);
  if (statsWanted()) {
    const SolverStats stats = solverStats();
    std::fflush(stdout);
    std::fprintf(stderr, "solver stats: solved %lld cached %lld\n", stats.solved, stats.cached);
  }
  return status;
}
