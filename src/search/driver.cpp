#include "search/driver.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "data/instance.h"
#include "eval/evaluate.h"
#include "io/io.h"
#include "plan/clock.h"
#include "plan/random.h"
#include "search/moves.h"

int32_t replicationStartTicks = 0;
double elapsedSeconds = 0.0;

namespace {

TickSource tickSource = nullptr;

int32_t currentTicks() { return tickSource != nullptr ? tickSource() : clockTicks(); }

double secondsSinceReplicationStart() {
  // The difference is taken in 32-bit arithmetic, so a tick counter that wraps still gives the
  // right duration.
  const auto ticks = static_cast<int32_t>(static_cast<uint32_t>(currentTicks()) -
                                          static_cast<uint32_t>(replicationStartTicks));
  return static_cast<double>(ticks) / kTicksPerSecond;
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
  std::fprintf(file, "%d\t ", cost);
  std::fprintf(file, "%.2f\t ", seconds);
  std::fprintf(file, "%d\t ", evaluations);
  std::fputs("\n\n", file);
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
void showSearchProgress(const RunState& run, int iteration, int currentCost,
                        int replicationBestCost) {
  if (!progressLineWanted()) return;
  const int runBestCost =
      replicationBestCost < run.overallBestCost ? replicationBestCost : run.overallBestCost;
  char text[160];
  std::snprintf(text, sizeof text, "replication %d/%d  iteration %d/%d  current %d  best %d",
                run.replicationNumber, kReplications, iteration, kMaxIterations, currentCost,
                runBestCost);
  showProgressLine(text);
}

}  // namespace

void setDriverTickSource(TickSource source) { tickSource = source; }

int startRun(const RunOptions& options) {
  // The data file is read and checked before any result file is touched, so that a refused
  // data file leaves the results of an earlier run as they were. The file is read once: the
  // instance taken after the time log is created is the one checked here.
  Instance checked{};
  if (readInstanceFile(options.dataPath, checked) != ReadStatus::ok) {
    std::fflush(stdout);
    return 1;
  }
  if (!emptyResultFile(kFitnessTimeFileName)) return 1;
  instance = checked;
  if (!emptyResultFile(kReplicationFileName)) return 1;
  if (options.trace && !writeSearchTrace("wt", (std::string(kSearchTraceHeader) + "\n").c_str()))
    return 1;
  seedRandom(options.seed ? *options.seed : static_cast<uint32_t>(std::time(nullptr)));
  return 0;
}

int runReplication(RunState& run) {
  milpSeconds = 0.0;
  milpSolveCount = 0;
  evaluationCount = 0;
  std::printf("REPLICATION %d IS COMMENCING\n", run.replicationNumber);
  replicationStartTicks = currentTicks();

  LayoutPlan currentPlan = makeInitialPlan();
  solvePlansAhead({currentPlan});
  const int initialCost = evaluatePlan(currentPlan);
  // Without a model file no evaluation can give a cost: the run ends at the evaluation that
  // found it, with the writer's message.
  if (modelFileFailed) return 1;
  std::printf("INITCost= %d\n", initialCost);

  LayoutPlan neighbourPlan = zeroPlan();
  LayoutPlan replicationBestPlan = currentPlan;
  int replicationBestCost = initialCost;
  int currentCost = initialCost;
  int level = initialCost;
  const int levelStep = initialCost / kLevelDivisor;
  int iteration = 0;
  int stagnationCount = 0;
  showSearchProgress(run, iteration, currentCost, replicationBestCost);

  // A trace line is written once an iteration's decision is made, before any exit, so that the
  // iteration that ends the replication has one too. It shows the level the neighbour was
  // judged against (not yet lowered) and the current and best costs after the decision.
  const auto traced = [&](int iterationNumber, int neighbourCost, bool accepted) {
    if (!run.trace) return true;
    char line[96];
    std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%d\t%d\t%d\n", run.replicationNumber,
                  iterationNumber, level, currentCost, neighbourCost, accepted ? 1 : 0,
                  replicationBestCost);
    return writeSearchTrace("at", line);
  };
  if (!traced(0, initialCost, true)) return 1;

  for (;;) {
    neighbourPlan = currentPlan;
    int cost = (nextRandom() % 2 == 1) ? randomInsertionMove(neighbourPlan)
                                       : sweepInsertionMove(neighbourPlan);
    if (modelFileFailed) return 1;
    if (cost < currentCost) cost = resequenceRows(neighbourPlan);
    if (modelFileFailed) return 1;

    // A new replication best is accepted whatever the level.
    const bool newReplicationBest = cost < replicationBestCost;
    if (newReplicationBest) {
      replicationBestCost = cost;
      replicationBestPlan = neighbourPlan;
    }
    const bool accepted = newReplicationBest || cost <= level;
    if (accepted) {
      currentCost = cost;
      currentPlan = neighbourPlan;
      stagnationCount = 0;
    } else {
      ++stagnationCount;
    }
    if (!traced(iteration + 1, cost, accepted)) return 1;
    // The last of a row of rejections ends the replication before the level update and the
    // progress line.
    if (stagnationCount == kStagnationLimit) break;

    level -= levelStep;
    ++iteration;
    showSearchProgress(run, iteration, currentCost, replicationBestCost);
    elapsedSeconds = secondsSinceReplicationStart();
    if (elapsedSeconds > kTimeLimitSeconds) break;
    if (consoleShowsDetail()) std::printf("RepBestCost= %d\n", replicationBestCost);
    if (iteration >= kMaxIterations) break;
  }
  clearProgressLine();

  std::printf("Replication Cost= %4d\n", replicationBestCost);
  std::printf("Replication Best Sequence =\n");
  for (const PlanRow& row : replicationBestPlan) {
    for (int machine : row) std::printf("%4d", machine);
    std::printf("\n");
  }
  std::printf("\n");
  std::printf("Number of Fitness Evaluation =%d\n", evaluationCount);
  if (replicationBestCost < run.overallBestCost) {
    run.overallBestCost = replicationBestCost;
    run.overallBestPlan = replicationBestPlan;
  }
  elapsedSeconds = secondsSinceReplicationStart();
  std::printf("Replication %d took %.3f seconds to execute\n", run.replicationNumber,
              elapsedSeconds);
  if (!appendReplicationRecord(replicationBestPlan, replicationBestCost, elapsedSeconds,
                               evaluationCount))
    return 1;
  std::printf("\n");
  std::printf("MILP TOOK %.3f seconds to execute with %d fitness evaluations\n", milpSeconds,
              milpSolveCount);
  return 0;
}

int runGreatDeluge(const RunOptions& options, RunState& run) {
  if (startRun(options) != 0) return 1;
  run = RunState{};
  run.trace = options.trace;
  // The workers live as long as the search: the end of the run solves in this process.
  beginSolvingAhead(options.jobs, kLargestPlanGroup);
  int status = 0;
  for (run.replicationNumber = 1; run.replicationNumber <= kReplications;
       ++run.replicationNumber) {
    status = runReplication(run);
    if (status != 0) break;
  }
  endSolvingAhead();
  return status;
}
