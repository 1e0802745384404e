/*
 * Writes run counters to standard error on request and reads a task limit from the environment.
 * Both reports look up the same variable on each call and return silently unless its value is
 * exactly 1. The solver report joins counts of the evaluation and its solvers with the resource
 * usage the system keeps, so it has to run after the work it describes.
 */
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "app/solver_stats.h"
#include "eval/evaluation.h"
#include "eval/solve_ahead.h"
#include "io/io.h"
#include "solver/solver.h"

void reportSolverStats(const Evaluation& evaluation) {
  const char* value = std::getenv("MLAYOUT_STATS");
  // The null test comes first because a string must not be built from a null pointer.
  if (value == nullptr || std::string(value) != "1") return;
  const SolverStats stats = evaluation.solver().solverStats();
  reportError("solver stats: solved %lld cached %lld", stats.solved,
              stats.cached + evaluation.periodsAnswered());
  // The children of the process are its workers, all ended by now.
  struct rusage children {};
  // The system counts only children that have ended and been waited for, and the peak is that of
  // the largest one, not a sum.
  getrusage(RUSAGE_CHILDREN, &children);
  struct rusage own {};
  getrusage(RUSAGE_SELF, &own);
  reportError("solver stats: ahead %lld worker peak %ld kB own peak %ld kB",
              evaluation.answersAhead(), children.ru_maxrss, own.ru_maxrss);
  const AheadCounts& ahead = evaluation.aheadCounts();
  reportError(
      "solver stats: groups %lld needed %lld solved here %lld spare answered %lld read %lld",
      ahead.batches, ahead.neededTasks, ahead.solvedHere, ahead.spareAnswers, ahead.spareUsed);
  reportError("solver stats: groups waited %.3f s, needed solves %.3f s, slowest of each %.3f s",
              ahead.batchSeconds, ahead.neededSeconds, ahead.slowestSeconds);
  const std::string counted = evaluation.periodSolver().statsLine();
  if (!counted.empty()) reportError("%s", counted.c_str());
  const LazyCounts& lazy = evaluation.lazyCounts();
  if (lazy.candidates > 0)
    reportError(
        "lazy stats: candidates %lld solved exactly %lld rejected on the cheap bound %lld on a "
        "cutoff %lld",
        lazy.candidates, lazy.exact, lazy.rejectedOnCheapBound, lazy.rejectedOnCutoff);
}

long workerTaskLimitFromEnvironment() {
  const char* hook = std::getenv("MLAYOUT_TEST_WORKER_TASKS");
  if (hook == nullptr) return -1;
  char* end = nullptr;
  // strtol reports overflow through errno and does not clear it on success, so an older error
  // would otherwise reject a good number.
  errno = 0;
  const long value = std::strtol(hook, &end, 10);
  // The number must reach the end of the text: 12 gives 12 and 0 gives 0, while 12x, -3 and an
  // overflowing number give -1.
  return errno == 0 && end != hook && *end == '\0' && value >= 0 ? value : -1;
}

void reportSearchStats(const CandidateCounts& candidates) {
  const char* value = std::getenv("MLAYOUT_STATS");
  if (value == nullptr || std::string(value) != "1") return;
  reportError("search stats: candidates costed by their change %lld by the evaluator %lld",
              candidates.costedByChange, candidates.costedByEvaluation);
}
