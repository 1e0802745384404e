#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "data/instance.h"
#include "data/instance_text.h"
#include "formats/result_formats.h"
#include "io/io.h"
#include "result_files/result_files.h"
#include "summary/summary.h"

namespace {

void say(const std::string& message) {
  reportError("mlayout summary: %s", printableText(message).c_str());
}

// The text `mlayout optimum` prints for `best`.
bool optimumText(const OptimumPlan& best, const std::string& dataDigest, std::string& text) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) return false;
  const bool printed = printOptimum(stream, best, dataDigest);
  const bool closed = std::fclose(stream) == 0;
  if (buffer != nullptr) text.assign(buffer, size);
  std::free(buffer);
  return printed && closed;
}

// Whether two data files hold one instance, whatever their layouts.
bool sameInstance(const std::string& text, const std::string& path, const std::string& otherText,
                  const std::string& otherPath) {
  Instance instance, other;
  std::string error;
  std::vector<std::string> warnings;
  return parseInstance(text, path, instance, error, warnings) &&
         parseInstance(otherText, otherPath, other, error, warnings) && instance == other;
}

}  // namespace

bool instanceOptimum(InstanceRuns& runs, int jobs, Evaluator evaluator,
                     const TableProgress& progress, long long& optimum, bool& clean,
                     const ChangesProgress& changesProgress) {
  clean = true;
  const std::string instanceLabel = "instance " + runs.name + " left out: ";

  // The optimum belongs to the data the runs had: every run folder must hold the same instance.
  std::string data;
  std::string dataPath;
  std::vector<RunResult> withData;
  for (const RunResult& run : runs.runs) {
    const std::string path = run.folder + "/" + kDataFileName;
    std::string bytes;
    std::string why;
    if (readFileBounded(path, kMaxDataFileBytes, bytes, why) != FileReadStatus::ok) {
      say("run folder " + run.folder + " left out: " + path + ": " + why +
          "; the optimum is computed on the data of the runs");
      clean = false;
      continue;
    }
    if (withData.empty()) {
      data = bytes;
      dataPath = path;
    } else if (bytes != data && !sameInstance(data, dataPath, bytes, path)) {
      say(instanceLabel + dataPath + " and " + path + " hold different data");
      return false;
    }
    withData.push_back(run);
  }
  runs.runs = withData;
  if (runs.runs.empty()) {
    say(instanceLabel + "no run folder holds its " + kDataFileName);
    return false;
  }

  std::string error;
  Instance instance;
  if (!parseInstance(data, dataPath, instance, error)) {
    say(instanceLabel + error);
    return false;
  }

  // An optimum kept earlier is taken when it proves an optimum of this data (its digest and its
  // plan's cost); the parent folders that lack such a one get a copy.
  std::string keptText;
  std::string keptPath;
  std::vector<std::string> lacking;
  for (const std::string& home : runs.homes) {
    const std::string path = home + "/" + kOptimumFileName;
    OptimumFile file;
    std::string text;
    ResultStatus status = readResultFile(path, text, error);
    if (status == ResultStatus::ok && !parseOptimumFile(text, path, file, error))
      status = ResultStatus::malformed;
    std::string why;
    if (status == ResultStatus::ok && !optimumFileHolds(file, instance, why)) {
      say(path + " does not prove an optimum of " + dataPath + ": " + why +
          "; it is computed again");
      lacking.push_back(path);
      continue;
    }
    if (status == ResultStatus::ok) {
      if (keptPath.empty()) {
        optimum = file.optimum;
        keptPath = path;
        keptText = text;
      }
      continue;
    }
    if (status != ResultStatus::absent) say(error + "; it is written again");
    lacking.push_back(path);
  }

  if (keptPath.empty()) {
    say(runs.name + ": computing the optimum on " + dataPath);
    PeriodCostTable table;
    TableFailure failure;
    OptimumPlan best;
    std::string why;
    if (!optimumWithinReach(optimumWork(instance), why)) {
      say(instanceLabel + "no optimum: " + why);
      return false;
    }
    const TableStatus status =
        computePeriodCostTable(instance, jobs, progress, table, failure, evaluator);
    // Ctrl-C or SIGTERM ends the summary there, as it ends a run.
    if (status == TableStatus::interrupted) endBySignal(failure.signal);
    if (status != TableStatus::ok) {
      say(instanceLabel + "no optimum: " + failure.message);
      return false;
    }
    if (!bestPlanFromTable(table, instance.rearrangementCost, best, changesProgress) ||
        !optimumText(best, instanceDigest(instance), keptText)) {
      say(instanceLabel + "no optimum could be taken from the period costs");
      return false;
    }
    optimum = best.total;
  }

  for (const std::string& path : lacking) {
    std::string why;
    // Written to a new file that is renamed over the old one, so that a reader never finds
    // half of it.
    if (replaceFileText(path, keptText, FileSync::toDisk, LinkInPlace::replaced, why) !=
        FileWrite::written) {
      say("cannot keep the optimum in " + path + ": " + why);
      clean = false;
    }
  }
  return true;
}
