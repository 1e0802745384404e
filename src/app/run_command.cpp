#include <cstdio>

#include "app/commands.h"
#include "io/io.h"
#include "report/report.h"
#include "search/driver.h"
#include "solver/solver.h"

int runCommand(const RunCommandOptions& options) {
  if (!options.cache) solverSetCacheEnabled(false);
  if (options.quiet) setConsoleDetail(ConsoleDetail::quiet);

  RunState run;
  int status = runGreatDeluge(options.search, run);
  // The search prints on regardless; a console that could not be written is told before the end
  // of the run, which checks it once more before it waits for its key.
  const bool written = standardOutputWritten("mlayout");
  if (status == 0) status = finishRun(run.overallBestCost, run.overallBestPlan);
  reportSolverStats();
  return written ? status : 1;
}
