/*
 * Carries one run from the evaluator's check to the exit status. The evaluation and its two
 * observers are set up before the search starts; the search fills the run state, whose best cost
 * and plan then go to the end of the run. Statistics are reported last, whatever the status.
 */
#include <cstdio>
#include <string>

#include "app/commands.h"
#include "app/solver_stats.h"
#include "app/standard_output_console.h"
#include "end_of_run/end_of_run.h"
#include "eval/evaluation.h"
#include "eval/evaluation_records.h"
#include "io/io.h"
#include "search/anneal.h"
#include "search/great_deluge.h"

int runCommand(const RunCommandOptions& options, const Instance& instance) {
  std::string why;
  // Tested before the evaluation is built: a refused instance ends here with status 1.
  if (!options.search.evaluator.withinReach(instance, why)) {
    reportError("mlayout: %s: use --evaluator %s", why.c_str(), Evaluator::checking().name());
    return 1;
  }
  if (options.quiet) setConsoleDetail(ConsoleDetail::quiet);

  EvaluationSettings settings;
  settings.cache = options.cache;
  settings.evaluator = options.search.evaluator;
  settings.workerTaskLimit = workerTaskLimitFromEnvironment();
  Evaluation evaluation(instance, settings);
  StandardOutputConsole console;
  BestEverRecord bestEver(console);
  TimeLog timeLog(console);
  evaluation.addObserver(bestEver);
  evaluation.addObserver(timeLog);
  RandomGenerator random;
  SearchContext context{instance, evaluation, random, console, options.search.settings};
  RunState run;
  int status = options.search.settings.search == SearchKind::anneal
                   ? runAnneal(options.search, context, run)
                   : runGreatDeluge(options.search, context, run);
  // The search prints on regardless; a console that could not be written is told before the end
  // of the run, which checks it once more before it waits for its key.
  const bool written = standardOutputWritten("mlayout");
  // A search that failed skips both the closing output and the wait for the key, and keeps its own
  // status.
  if (status == 0) {
    status = finishRun(console, evaluation, run.overallBestCost, run.overallBestPlan);
    if (!waitForEndOfRunKey()) status = 1;
  }
  reportSolverStats(evaluation);
  if (options.search.settings.search == SearchKind::anneal) reportSearchStats(context.candidates);
  // A write failure noted right after the search gives 1 even if everything later succeeded.
  return written ? status : 1;
}
