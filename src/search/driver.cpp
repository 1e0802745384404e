#include "search/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "data/instance.h"
#include "formats/result_formats.h"
#include "io/io.h"

namespace {

double secondsSinceReplicationStart(const SearchContext& context, const RunState& run) {
  return secondsBetween(run.replicationStartTicks, context.ticks());
}

// Creates or empties a result file. False, with "Okuma Hatasi", when it cannot be created.
bool emptyResultFile(const char* name) {
  FILE* file = openResultFile(name, "wt");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Appends one replication record. False, with "Yazma Hatasi", when the file cannot be opened
// or the record did not reach it in full.
bool appendReplicationRecord(const LayoutPlan& plan, int cost, double seconds, int evaluations) {
  FILE* file = openResultFile(kReplicationFileName, "at");
  if (file == nullptr) return false;
  printPlanListing(file, plan);
  std::fprintf(file, kRecordTotalsFormat, cost, seconds, evaluations);
  return closeResultFile(file, kReplicationFileName);
}

// Writes `text` to the search trace as to the other result files: opened with `mode` ("wt":
// created or emptied first; "at": appended to) and closed at once. False, the message printed,
// when it cannot be opened or the text did not reach it.
bool writeSearchTrace(const char* mode, const char* text) {
  FILE* file = openResultFile(kSearchTraceFileName, mode);
  if (file == nullptr) return false;
  std::fputs(text, file);
  return closeResultFile(file, kSearchTraceFileName);
}

// The progress line of a quiet run: where the search stands and the best cost of the run so far.
void showSearchProgress(const SearchContext& context, const RunState& run, int iteration,
                        int currentCost, int replicationBestCost) {
  if (!progressLineWanted()) return;
  const int runBestCost =
      replicationBestCost < run.overallBestCost ? replicationBestCost : run.overallBestCost;
  char text[160];
  std::snprintf(text, sizeof text, "replication %d/%d  iteration %d/%d  current %d  best %d",
                run.replicationNumber, context.settings.replications, iteration,
                context.settings.iterations, currentCost, runBestCost);
  showProgressLine(text);
}

// Where a running replication stands.
struct Replication {
  LayoutPlan currentPlan;
  int currentCost = 0;
  LayoutPlan bestPlan;  // the replication's best so far
  int bestCost = 0;
  int level = 0;      // a neighbour that costs no more than this is accepted
  int levelStep = 0;  // how far the level falls after each iteration
  int iteration = 0;
  int stagnationCount = 0;  // neighbours rejected in a row
};

// Resets the evaluation counters, announces the replication and starts its clock.
void beginReplication(SearchContext& context, RunState& run) {
  EvaluationState& counters = context.evaluation.state;
  counters.milpSeconds = 0.0;
  counters.milpSolveCount = 0;
  counters.evaluationCount = 0;
  std::printf("REPLICATION %d IS COMMENCING\n", run.replicationNumber);
  run.replicationStartTicks = context.ticks();
}

// A trace line is written once an iteration's decision is made, before any exit, so that the
// iteration that ends the replication has one too. It shows the level the neighbour was judged
// against (not yet lowered) and the current and best costs after the decision. Returns false
// when the line could not be written.
bool traceIteration(const RunState& run, const Replication& replication, int iterationNumber,
                    int neighbourCost, bool accepted) {
  if (!run.trace) return true;
  char line[96];
  std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%d\t%d\t%d\n", run.replicationNumber,
                iterationNumber, replication.level, replication.currentCost, neighbourCost,
                accepted ? 1 : 0, replication.bestCost);
  return writeSearchTrace("at", line);
}

// Draws and evaluates the initial plan, which starts the replication as its current and best
// plan and sets the level, and shows and traces it as iteration 0. Returns false when the
// evaluation stopped the run or the trace line could not be written.
bool startFromInitialPlan(SearchContext& context, const RunState& run, Replication& replication) {
  const Instance& instance = context.instance;
  replication.currentPlan = makeInitialPlan(context.random, instance.machines, instance.periods);
  context.evaluation.solvePlansAhead({replication.currentPlan}, {});
  const int initialCost = context.evaluation.evaluatePlan(replication.currentPlan);
  // Without a model file no evaluation can give a cost: the run ends at the evaluation that
  // found it, with the writer's message.
  if (context.evaluation.state.stopped()) return false;
  std::printf("INITCost= %d\n", initialCost);

  replication.currentCost = initialCost;
  replication.bestPlan = replication.currentPlan;
  replication.bestCost = initialCost;
  replication.level = initialCost;
  replication.levelStep = initialCost / context.settings.levelDivisor;
  showSearchProgress(context, run, replication.iteration, replication.currentCost,
                     replication.bestCost);
  return traceIteration(run, replication, 0, initialCost, true);
}

// Changes `neighbourPlan`, a copy of the current plan, by one move (drawn at random between
// the two insertions) and, when that beats the current cost, by a resequencing. Returns false
// when an evaluation stopped the run; otherwise `cost` is the neighbour's.
bool makeNeighbour(SearchContext& context, const Replication& replication,
                   LayoutPlan& neighbourPlan, int& cost) {
  const EvaluationState& counters = context.evaluation.state;
  cost = (context.random.next() % 2 == 1) ? context.moves.randomInsertion(context, neighbourPlan)
                                          : context.moves.sweepInsertion(context, neighbourPlan);
  if (counters.stopped()) return false;
  if (cost < replication.currentCost) cost = context.moves.resequence(context, neighbourPlan);
  return !counters.stopped();
}

// Accepts the neighbour as the current plan when it is a new replication best, whatever the
// level, or costs no more than the level; counts a rejection otherwise. Returns whether it was
// accepted.
bool judgeNeighbour(Replication& replication, const LayoutPlan& neighbourPlan, int cost) {
  const bool newReplicationBest = cost < replication.bestCost;
  if (newReplicationBest) {
    replication.bestCost = cost;
    replication.bestPlan = neighbourPlan;
  }
  const bool accepted = newReplicationBest || cost <= replication.level;
  if (accepted) {
    replication.currentCost = cost;
    replication.currentPlan = neighbourPlan;
    replication.stagnationCount = 0;
  } else {
    ++replication.stagnationCount;
  }
  return accepted;
}

// The level stops at the lowest int instead of wrapping round: below every cost it accepts
// nothing but a new best, however many iterations a replication is given. From an initial cost
// below 0 (negative distances) the step is below 0 and the level rises, up to the largest int.
void lowerLevel(Replication& replication) {
  const long long next = static_cast<long long>(replication.level) - replication.levelStep;
  replication.level = static_cast<int>(std::clamp<long long>(
      next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The iterations of the replication, until a row of rejections, the time limit or the number
// of iterations ends it. Returns false when an evaluation stopped the run or a trace line could
// not be written.
bool runIterations(SearchContext& context, RunState& run, Replication& replication) {
  const SearchSettings& settings = context.settings;
  LayoutPlan neighbourPlan;
  for (;;) {
    neighbourPlan = replication.currentPlan;
    int cost = 0;
    if (!makeNeighbour(context, replication, neighbourPlan, cost)) return false;
    const bool accepted = judgeNeighbour(replication, neighbourPlan, cost);
    if (!traceIteration(run, replication, replication.iteration + 1, cost, accepted)) return false;
    // The last of a row of rejections ends the replication before the level update and the
    // progress line.
    if (replication.stagnationCount == settings.rejections) break;

    lowerLevel(replication);
    ++replication.iteration;
    showSearchProgress(context, run, replication.iteration, replication.currentCost,
                       replication.bestCost);
    run.elapsedSeconds = secondsSinceReplicationStart(context, run);
    if (run.elapsedSeconds > settings.timeLimitSeconds) break;
    if (consoleShowsDetail()) std::printf("RepBestCost= %d\n", replication.bestCost);
    if (replication.iteration >= settings.iterations) break;
  }
  clearProgressLine();
  return true;
}

// The end of the replication: its summary on the console, the run's best lowered when it found
// a better plan, and its record in "Replication_Seq_Cost.xls". Returns false when the record
// could not be written (nothing more is printed then).
bool recordReplication(SearchContext& context, RunState& run, const Replication& replication) {
  const EvaluationState& counters = context.evaluation.state;
  std::printf("Replication Cost= %4d\n", replication.bestCost);
  std::printf("Replication Best Sequence =\n");
  for (const PlanRow& row : replication.bestPlan) {
    for (int machine : row) std::printf("%4d", machine);
    std::printf("\n");
  }
  std::printf("\n");
  std::printf("Number of Fitness Evaluation =%d\n", counters.evaluationCount);
  if (replication.bestCost < run.overallBestCost) {
    run.overallBestCost = replication.bestCost;
    run.overallBestPlan = replication.bestPlan;
  }
  run.elapsedSeconds = secondsSinceReplicationStart(context, run);
  std::printf("Replication %d took %.3f seconds to execute\n", run.replicationNumber,
              run.elapsedSeconds);
  if (!appendReplicationRecord(replication.bestPlan, replication.bestCost, run.elapsedSeconds,
                               counters.evaluationCount))
    return false;
  std::printf("\n");
  std::printf("MILP TOOK %.3f seconds to execute with %d fitness evaluations\n",
              counters.milpSeconds, counters.milpSolveCount);
  return true;
}

}  // namespace

int readRunData(const RunOptions& options, Instance& instance) {
  // The data file is read and checked before any result file is touched, so that a refused
  // data file leaves the results of an earlier run as they were.
  if (readInstanceFile(options.dataPath, instance) != ReadStatus::ok) {
    std::fflush(stdout);
    return 1;
  }
  return 0;
}

int startRun(const RunOptions& options, RandomGenerator& random) {
  if (!emptyResultFile(kFitnessTimeFileName)) return 1;
  if (!emptyResultFile(kReplicationFileName)) return 1;
  // What an earlier run left and this one writes again goes now: a run stopped before its end
  // must not leave its records beside an older run's best plan, trace or page. Only files: a
  // link or a folder in such a place is refused when the run comes to write there.
  for (const char* name :
       {kBestResultsFileName, kSearchTraceFileName, kRunPageFileName, kRunSettingsFileName}) {
    struct stat status {};
    if (::lstat(name, &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (::unlink(name) != 0 && errno != ENOENT) {
      reportError("%s: cannot remove the file of an earlier run: %s", name, std::strerror(errno));
      return 1;
    }
  }
  if (options.trace && !writeSearchTrace("wt", (std::string(kSearchTraceHeader) + "\n").c_str()))
    return 1;
  const uint32_t seed = options.seed ? *options.seed : static_cast<uint32_t>(std::time(nullptr));
  random.seed(seed);
  FILE* settings = openResultFile(kRunSettingsFileName, "wt");
  if (settings == nullptr) return 1;
  std::fputs(runSettingsText(options, seed).c_str(), settings);
  return closeResultFile(settings, kRunSettingsFileName) ? 0 : 1;
}

std::string runSettingsText(const RunOptions& options, uint32_t seed) {
  const SearchSettings& settings = options.settings;
  // The time limit in the digits --time-limit reads: no exponent, and the fewest that read back
  // as the same number (600 stays "600", 1000000 is not cut to "1e+06").
  char timeLimit[400];
  const std::to_chars_result printed =
      std::to_chars(timeLimit, timeLimit + sizeof timeLimit - 1, settings.timeLimitSeconds,
                    std::chars_format::fixed);
  *printed.ptr = '\0';
  std::string text;
  text += std::string(kRunSettingsEvaluator) + " " + evaluatorName(options.evaluator) + "\n";
  text += "seed " + std::to_string(seed) + "\n";
  text += "replications " + std::to_string(settings.replications) + "\n";
  text += "iterations " + std::to_string(settings.iterations) + "\n";
  text += "rejections " + std::to_string(settings.rejections) + "\n";
  text += std::string("time-limit ") + timeLimit + "\n";
  text += "level-divisor " + std::to_string(settings.levelDivisor) + "\n";
  text += "move-failures " + std::to_string(settings.moveFailures) + "\n";
  return text;
}

int runReplication(SearchContext& context, RunState& run) {
  beginReplication(context, run);
  Replication replication;
  if (!startFromInitialPlan(context, run, replication)) return 1;
  if (!runIterations(context, run, replication)) return 1;
  return recordReplication(context, run, replication) ? 0 : 1;
}

int runGreatDeluge(const RunOptions& options, SearchContext& context, RunState& run) {
  if (startRun(options, context.random) != 0) return 1;
  run = RunState{};
  run.overallBestPlan = zeroPlan(context.instance.machines, context.instance.periods);
  run.trace = options.trace;
  // The workers live as long as the search: the end of the run solves in this process.
  context.evaluation.beginSolvingAhead(options.jobs, largestPlanGroup(context));
  int status = 0;
  for (run.replicationNumber = 1; run.replicationNumber <= context.settings.replications;
       ++run.replicationNumber) {
    status = runReplication(context, run);
    if (status != 0) break;
  }
  context.evaluation.endSolvingAhead();
  return status;
}
