#include <unistd.h>

#include <cstdio>
#include <optional>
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
      // Started when the models are all solved, on a line of its own.
      std::optional<ProgressDisplay> changes;
      bool clean = true;
      const bool found = instanceOptimum(
          runs, options.jobs, options.evaluator,
          [&display](int done, int total) { display.show(done, total); }, optimum, clean,
          [&display, &changes](long long done, long long total) {
            if (!changes) {
              display.close();
              changes.emplace(ProgressPhase::changes);
            }
            changes->show(done, total);
          });
      display.close();
      complete = complete && found && clean;
      if (!found) continue;
    }
    InstanceSummary row = summarizeInstance(runs);
    row.hasOptimum = options.optimum;
    row.optimum = optimum;
    rows.push_back(row);
  }

  // The evaluator shows only when the runs differ in it.
  bool evaluators = false;
  for (const InstanceSummary& row : rows) evaluators = evaluators || row.evaluator != rows[0].evaluator;
  std::fputs(summaryTableText(rows, options.optimum, false, evaluators).c_str(), stdout);
  // Tabs do not line the columns up on a terminal; the same table follows in columns.
  if (isatty(STDOUT_FILENO) == 1) {
    std::fputs("\n", stdout);
    std::fputs(summaryTableText(rows, options.optimum, true, evaluators).c_str(), stdout);
  }
  return standardOutputWritten("mlayout summary") && complete ? 0 : 1;
}
