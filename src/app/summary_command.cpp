#include <unistd.h>

#include <cstdio>
#include <vector>

#include "app/commands.h"
#include "app/progress_display.h"
#include "io/io.h"
#include "summary/summary.h"

int summaryCommand(const SummaryCommandOptions& options) {
  std::vector<InstanceRuns> instances;
  bool complete = findRuns(options.folder, instances);
  std::vector<InstanceSummary> rows;
  for (InstanceRuns& runs : instances) {
    long long optimum = 0;
    if (options.optimum) {
      ProgressDisplay display;
      bool clean = true;
      const bool found = instanceOptimum(
          runs, options.jobs, options.evaluator,
          [&display](int done, int total) { display.show(done, total); }, optimum, clean);
      display.close();
      complete = complete && found && clean;
      if (!found) continue;
    }
    InstanceSummary row = summarizeInstance(runs);
    row.hasOptimum = options.optimum;
    row.optimum = optimum;
    rows.push_back(row);
  }

  // The evaluator and the search show only when the runs differ in them.
  bool evaluators = false;
  bool searches = false;
  for (const InstanceSummary& row : rows) {
    evaluators = evaluators || row.evaluator != rows[0].evaluator;
    searches = searches || row.search != rows[0].search;
  }
  std::fputs(summaryTableText(rows, options.optimum, false, evaluators, searches).c_str(), stdout);
  // Tabs do not line the columns up on a terminal; the same table follows in columns.
  if (isatty(STDOUT_FILENO) == 1) {
    std::fputs("\n", stdout);
    std::fputs(summaryTableText(rows, options.optimum, true, evaluators, searches).c_str(), stdout);
  }
  return standardOutputWritten("mlayout summary") && complete ? 0 : 1;
}
