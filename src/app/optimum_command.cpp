#include <cstdio>
#include <string>

#include "app/commands.h"
#include "app/progress_display.h"
#include "data/instance_text.h"
#include "io/io.h"
#include "optimum/optimum.h"

int optimumCommand(const OptimumOptions& options, const Instance& instance) {
  // Refused before any work when it cannot finish in reasonable time.
  std::string why;
  if (!optimumWithinReach(optimumWork(instance), why)) {
    reportError("mlayout optimum: %s", why.c_str());
    return 1;
  }
  ProgressDisplay display;
  PeriodCostTable table;
  TableFailure failure;
  const TableStatus status = computePeriodCostTable(
      instance, options.jobs, [&display](int done, int total) { display.show(done, total); }, table,
      failure, options.evaluator);
  display.close();
  if (status == TableStatus::interrupted) endBySignal(failure.signal);
  if (status != TableStatus::ok) {
    reportError("mlayout optimum: %s", failure.message.c_str());
    return 1;
  }

  // Comparing every row with every row of the next period takes most of a minute on 8 machines:
  // a line of its own says so once it lasts.
  OptimumPlan best;
  ProgressDisplay changes(ProgressPhase::changes);
  const bool chosen =
      bestPlanFromTable(table, instance.rearrangementCost, best,
                        [&changes](long long done, long long total) { changes.show(done, total); });
  changes.close();
  if (!chosen) {
    reportError("mlayout optimum: no period costs to choose from");
    return 1;
  }
  printOptimum(stdout, best, instanceDigest(instance));
  return standardOutputWritten("mlayout optimum") ? 0 : 1;
}
