#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "data/instance_text.h"
#include "direct/direct_solve.h"
#include "direct/period_problem.h"
#include "io/io.h"

namespace {

// The first period of `data` whose model has no solution (-1: none), with the rows that cannot
// hold in `reason`. Whether a period has a solution does not depend on the layout (distances
// only price the flows), so each period is solved once, with every flow free: the first
// assignment of products to machines that fits their capacities ends the search. A period the
// search cannot decide within its node limit counts as one with a solution.
int periodWithoutSolution(const Instance& data, std::string& reason) {
  PlanRow row(static_cast<size_t>(data.machines));
  for (int u = 0; u < data.machines; ++u) row[static_cast<size_t>(u)] = u;
  DirectSettings settings;
  settings.maxNodes = 100000;
  for (int s = 0; s < data.periods; ++s) {
    PeriodProblem problem = periodProblem(data, s, row);
    std::fill(problem.pairPrice.begin(), problem.pairPrice.end(), 0);
    const DirectResult result = solvePeriodDirect(problem, settings);
    if (result.status == DirectStatus::infeasible) {
      reason = result.reason;
      return s;
    }
  }
  return -1;
}

}  // namespace

int generateCommand(const GenerateOptions& options) {
  const Instance data = generateInstance(options.settings);
  const std::string text = instanceText(data);
  // The file reads back to the same instance: what is written is a data file the program takes.
  Instance readBack;
  std::string error;
  if (!parseInstance(text, "(generated)", readBack, error) || !(readBack == data)) {
    reportError("mlayout generate: the generated data does not read back: %s", error.c_str());
    return 1;
  }
  // Data on which every plan is without solution is of no use to a run: it is not written.
  std::string rows;
  const int unsolvable = periodWithoutSolution(data, rows);
  if (unsolvable >= 0) {
    reportError(
        "mlayout generate: the data drawn has no solution in period %d (%s); try another --seed "
        "or a looser --tightness",
        unsolvable, rows.c_str());
    return 1;
  }
  if (options.outPath.empty()) {
    std::fputs(text.c_str(), stdout);
    return standardOutputWritten("mlayout generate") ? 0 : 1;
  }
  std::string why;
  FILE* file = openOutputFile(options.outPath.c_str(), "w", why);
  if (file == nullptr) {
    reportError("mlayout generate: %s: cannot create the data file: %s",
                printableText(options.outPath).c_str(), why.c_str());
    return 1;
  }
  errno = 0;
  const bool written = std::fputs(text.c_str(), file) >= 0 && std::fflush(file) == 0;
  const int reason = written ? 0 : errno;
  if (std::fclose(file) != 0 || !written) {
    reportError("mlayout generate: %s: cannot write the data file: %s",
                printableText(options.outPath).c_str(),
                reason != 0 ? std::strerror(reason) : "write error");
    std::remove(options.outPath.c_str());
    return 1;
  }
  return 0;
}
