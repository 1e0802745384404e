#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/progress_display.h"
#include "data/constants.h"
#include "io/io.h"
#include "result_files/result_files.h"
#include "summary/summary.h"

namespace {

void say(const std::string& message) {
  reportError("mlayout summary: %s", printableText(message).c_str());
}

// The instances that cannot have an optimum before any is computed: runs without a data file
// (each named), and the instances of one parent folder on different data, whose optimum file
// there could stand for one of them only. False when one was left out.
bool leaveOutWithoutOptimum(std::vector<InstanceRuns>& instances) {
  bool complete = true;
  std::map<std::string, std::vector<const InstanceRuns*>> byHome;
  for (const InstanceRuns& runs : instances)
    if (runs.data == RunData::read)
      for (const std::string& home : runs.homes) byHome[home].push_back(&runs);
  std::set<const InstanceRuns*> mixed;
  for (const auto& [home, group] : byHome) {
    for (const InstanceRuns* runs : group) {
      if (runs->dataDigest == group[0]->dataDigest) continue;
      say("instance " + group[0]->name + " left out: " + group[0]->runs[0].folder + "/" +
          kDataFileName + " and " + runs->runs[0].folder + "/" + kDataFileName +
          " hold different data");
      mixed.insert(group.begin(), group.end());
      break;
    }
  }
  std::vector<InstanceRuns> kept;
  for (InstanceRuns& runs : instances) {
    if (runs.data == RunData::absent) {
      for (const RunResult& run : runs.runs)
        say("run folder " + run.folder + " left out: " + run.dataProblem +
            "; the optimum is computed on the data of the runs");
      complete = false;
    } else if (mixed.count(&runs) != 0) {
      complete = false;
    } else {
      kept.push_back(runs);
    }
  }
  instances = kept;
  return complete;
}

// The reference of a row without a proven optimum: its data's best-known value, if the file gives
// one. A run below it is worth saying (the value is no longer the best known), as is a best-known
// value below a proven optimum (one of the two is wrong).
void takeBestKnown(const InstanceRuns& runs, const BestKnownValues& values, const std::string& path,
                   InstanceSummary& row) {
  if (runs.data != RunData::read) return;
  const auto known = values.find(runs.dataDigest);
  if (known == values.end()) return;
  const std::string where = path + ":" + std::to_string(known->second.line);
  if (row.hasOptimum) {
    if (known->second.value < row.optimum)
      say("instance " + row.name + ": the best-known value " + std::to_string(known->second.value) +
          " (" + where + ") is below the proven optimum " + std::to_string(row.optimum) +
          ": one of the two is not of this data");
    return;
  }
  row.hasOptimum = true;
  row.optimum = known->second.value;
  row.referenceKind = "best-known";
  if (row.best < known->second.value) {
    const RunResult* best = &runs.runs[0];
    for (const RunResult& run : runs.runs)
      if (run.cost < best->cost) best = &run;
    say("instance " + row.name + ": the run in " + best->folder + " costs " +
        std::to_string(best->cost) + ", below the best-known value " +
        std::to_string(known->second.value) + " (" + where + ")");
  }
}

}  // namespace

int summaryCommand(const SummaryCommandOptions& options) {
  // The best-known values are read first: a file that cannot be used stops the summary before
  // any optimum is computed or kept.
  BestKnownValues bestKnown;
  if (!options.bestKnownPath.empty()) {
    std::string error;
    const ResultStatus status = readBestKnownFile(options.bestKnownPath, bestKnown, error);
    if (status != ResultStatus::ok) {
      say(status == ResultStatus::absent
              ? options.bestKnownPath + ": cannot open the file of best-known values: " + error
              : error);
      return 1;
    }
  }
  std::vector<InstanceRuns> instances;
  bool complete = findRuns(options.folder, instances);
  if (options.optimum) complete = leaveOutWithoutOptimum(instances) && complete;
  std::vector<InstanceRuns> shown;
  std::vector<long long> optima;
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
    shown.push_back(runs);
    optima.push_back(optimum);
  }
  labelInstancesByData(shown);
  std::vector<InstanceSummary> rows;
  for (size_t n = 0; n < shown.size(); ++n) {
    InstanceSummary row = summarizeInstance(shown[n]);
    row.hasOptimum = options.optimum;
    row.optimum = optima[n];
    if (!options.bestKnownPath.empty())
      takeBestKnown(shown[n], bestKnown, options.bestKnownPath, row);
    rows.push_back(row);
  }

  // The evaluator and the search show only when the runs differ in them, or one is not known.
  bool evaluators = false;
  bool searches = false;
  for (const InstanceSummary& row : rows) {
    evaluators = evaluators || row.evaluator != rows[0].evaluator || row.evaluator == "unknown";
    searches = searches || row.search != rows[0].search || row.search == "unknown";
  }
  const bool withKind = !options.bestKnownPath.empty();
  std::fputs(summaryTableText(rows, options.optimum, false, evaluators, searches, withKind).c_str(),
             stdout);
  // Tabs do not line the columns up on a terminal; the same table follows in columns.
  if (isatty(STDOUT_FILENO) == 1) {
    std::fputs("\n", stdout);
    std::fputs(
        summaryTableText(rows, options.optimum, true, evaluators, searches, withKind).c_str(),
        stdout);
  }
  return standardOutputWritten("mlayout summary") && complete ? 0 : 1;
}
