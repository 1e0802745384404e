#include "search/records.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "formats/result_formats.h"
#include "io/io.h"
#include "search/settings_table.h"

namespace {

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

}  // namespace

std::string runSettingsText(const RunOptions& options, uint32_t seed) {
  const SearchSettings& settings = options.settings;
  std::string text;
  text += std::string(kRunSettingsEvaluator) + " " + options.evaluator.name() + "\n";
  // The deluge's settings files stay as they were before there was a choice: the search is
  // named only when it is another, and a file without the line is read as the deluge's.
  const bool deluge = settings.search == SearchKind::deluge;
  const std::vector<SearchSetting>& table = searchSettingsTable();
  for (const SearchSetting& setting : table)
    if (setting.kind == SettingKind::search && !deluge)
      text += std::string(setting.name) + " " + settingValueText(setting, settings) + "\n";
  text += "seed " + std::to_string(seed) + "\n";
  // The anneal has no rejection limit, level or insertion trials. An on-off setting changes how
  // soon the results come, not what they are: the file does not name it.
  for (const SearchSetting& setting : table)
    if (setting.kind != SettingKind::search && setting.kind != SettingKind::onOff &&
        (deluge || !setting.delugeOnly))
      text += std::string(setting.name) + " " + settingValueText(setting, settings) + "\n";
  return text;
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

void announceReplication(Console& console, const RunState& run) {
  console.print("REPLICATION %d IS COMMENCING\n", run.replicationNumber);
}

void announceInitialCost(Console& console, int initialCost) {
  console.print("INITCost= %d\n", initialCost);
}

bool traceIteration(const RunState& run, const ReplicationState& state, int iterationNumber,
                    int level, int neighbourCost, bool accepted) {
  if (!run.trace) return true;
  char line[96];
  std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%d\t%d\t%d\n", run.replicationNumber,
                iterationNumber, level, state.currentCost, neighbourCost, accepted ? 1 : 0,
                state.bestCost);
  return writeSearchTrace("at", line);
}

void showSearchProgress(const SearchSettings& settings, const RunState& run,
                        const ReplicationState& state) {
  if (!progressLineWanted()) return;
  const int runBestCost =
      state.bestCost < run.overallBestCost ? state.bestCost : run.overallBestCost;
  char text[160];
  std::snprintf(text, sizeof text, "replication %d/%d  iteration %d/%d  current %d  best %d",
                run.replicationNumber, settings.replications, state.iteration, settings.iterations,
                state.currentCost, runBestCost);
  showProgressLine(text);
}

void showReplicationBest(Console& console, const ReplicationState& state) {
  if (console.showsDetail()) console.print("RepBestCost= %d\n", state.bestCost);
}

void showReplicationBestPlan(Console& console, const ReplicationState& state,
                             const EvaluationState& counters) {
  std::string text;
  char field[16];
  for (const PlanRow& row : state.bestPlan) {
    for (int machine : row) {
      std::snprintf(field, sizeof field, "%4d", machine);
      text += field;
    }
    text += "\n";
  }
  console.print("Replication Cost= %4d\nReplication Best Sequence =\n%s\n", state.bestCost,
                text.c_str());
  console.print("Number of Fitness Evaluation =%d\n", counters.evaluationCount);
}

bool recordReplication(Console& console, const RunState& run, const ReplicationState& state,
                       const EvaluationState& counters) {
  console.print("Replication %d took %.3f seconds to execute\n", run.replicationNumber,
                run.elapsedSeconds);
  if (!appendReplicationRecord(state.bestPlan, state.bestCost, run.elapsedSeconds,
                               counters.evaluationCount))
    return false;
  console.print("\nMILP TOOK %.3f seconds to execute with %d fitness evaluations\n",
                counters.milpSeconds, counters.milpSolveCount);
  return true;
}
