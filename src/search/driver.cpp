#include "search/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Closes the search trace after a write; false, with `heading` and a line naming the file and
// the reason, when the text did not reach it in full.
bool closeTraceFile(FILE* file, const char* heading) {
  const bool written = std::ferror(file) == 0;
  int reason = written ? 0 : errno;
  if (std::fclose(file) != 0 && reason == 0) reason = errno;
  if (written && reason == 0) return true;
  reportError("%s", heading);
  reportError("%s: cannot be written: %s", kSearchTraceFileName,
              reason != 0 ? std::strerror(reason) : "the line did not reach the file");
  return false;
}

// Creates or empties the search trace and writes its header line. False, with "Okuma Hatasi"
// and a line naming the file and the reason, when it cannot be created or written.
bool createSearchTrace() {
  std::string why;
  FILE* file = openOutputFile(kSearchTraceFileName, "w", why);
  if (file == nullptr) {
    reportError("Okuma Hatasi");
    reportError("%s: cannot be created: %s", kSearchTraceFileName, why.c_str());
    return false;
  }
  errno = 0;
  std::fprintf(file, "%s\n", kSearchTraceHeader);
  return closeTraceFile(file, "Okuma Hatasi");
}

// Appends one line to the search trace, opening and closing it as the other logs do (a link
// put in its place during the run is refused too). False, with "Yazma Hatasi" and a line
// naming the file and the reason, when it cannot be opened or the line did not reach it.
bool appendTraceLine(int replication, int iteration, int level, int current, int neighbour,
                     bool accepted, int best) {
  std::string why;
  FILE* file = openOutputFile(kSearchTraceFileName, "a", why);
  if (file == nullptr) {
    reportError("Yazma Hatasi");
    reportError("%s: cannot be written: %s", kSearchTraceFileName, why.c_str());
    return false;
  }
  errno = 0;
  std::fprintf(file, "%d\t%d\t%d\t%d\t%d\t%d\t%d\n", replication, iteration, level, current,
               neighbour, accepted ? 1 : 0, best);
  return closeTraceFile(file, "Yazma Hatasi");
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
  if (options.trace && !createSearchTrace()) return 1;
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

  // A trace line is written once an iteration's decision is made, before any exit, so that the
  // iteration that ends the replication has one too. It shows the level the neighbour was
  // judged against (not yet lowered) and the current and best costs after the decision.
  const auto traced = [&](int iterationNumber, int neighbourCost, bool accepted) {
    return !run.trace || appendTraceLine(run.replicationNumber, iterationNumber, level,
                                         currentCost, neighbourCost, accepted,
                                         replicationBestCost);
  };
  if (!traced(0, initialCost, true)) return 1;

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
    elapsedSeconds = secondsSinceReplicationStart();
    if (elapsedSeconds > kTimeLimitSeconds) break;
    std::printf("RepBestCost= %d\n", replicationBestCost);
    if (iteration >= kMaxIterations) break;
  }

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
  for (run.replicationNumber = 1; run.replicationNumber <= kReplications;
       ++run.replicationNumber) {
    if (runReplication(run) != 0) return 1;
  }
  return 0;
}
