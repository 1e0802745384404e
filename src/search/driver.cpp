#include "search/driver.h"

#include <cstdio>
#include <ctime>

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
  FILE* file = std::fopen(name, "wt");
  if (file == nullptr) {
    reportError("Okuma Hatasi");
    return false;
  }
  std::fclose(file);
  return true;
}

// Appends one replication record. False, with "Yazma Hatasi", when the file cannot be opened
// or the record did not reach it in full.
bool appendReplicationRecord(const LayoutPlan& plan, int cost, double seconds, int evaluations) {
  FILE* file = std::fopen(kReplicationFileName, "at");
  if (file == nullptr) {
    reportError("Yazma Hatasi");
    return false;
  }
  printPlanListing(file, plan);
  std::fprintf(file, "%d\t ", cost);
  std::fprintf(file, "%.2f\t ", seconds);
  std::fprintf(file, "%d\t ", evaluations);
  std::fputs("\n\n", file);
  const bool written = std::ferror(file) == 0;
  if (std::fclose(file) != 0 || !written) {
    reportError("Yazma Hatasi");
    return false;
  }
  return true;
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
  if (!emptyResultFile(kFitnessTimeFileName)) return 1;
  if (readInstance(options.dataPath) != ReadStatus::ok) {
    std::fflush(stdout);
    return 1;
  }
  if (!emptyResultFile(kReplicationFileName)) return 1;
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
  const int initialCost = evaluatePlan(currentPlan);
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

  for (;;) {
    neighbourPlan = currentPlan;
    int cost = (nextRandom() % 2 == 1) ? randomInsertionMove(neighbourPlan)
                                       : sweepInsertionMove(neighbourPlan);
    if (cost < currentCost) cost = resequenceRows(neighbourPlan);

    // A new replication best is accepted whatever the level.
    const bool newReplicationBest = cost < replicationBestCost;
    if (newReplicationBest) {
      replicationBestCost = cost;
      replicationBestPlan = neighbourPlan;
    }
    if (newReplicationBest || cost <= level) {
      currentCost = cost;
      currentPlan = neighbourPlan;
      stagnationCount = 0;
    } else {
      ++stagnationCount;
      // Ends the replication before the level update and the progress line.
      if (stagnationCount == kStagnationLimit) break;
    }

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
  for (run.replicationNumber = 1; run.replicationNumber <= kReplications;
       ++run.replicationNumber) {
    if (runReplication(run) != 0) return 1;
  }
  return 0;
}
