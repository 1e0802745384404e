#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>
#include <tuple>

#include "data/constants.h"
#include "formats/result_formats.h"
#include "io/io.h"
#include "result_files/result_files.h"
#include "summary/summary.h"

namespace fs = std::filesystem;

namespace {

void leaveOut(const std::string& message) {
  reportError("mlayout summary: %s", printableText(message).c_str());
}

bool isRunFolder(const fs::path& folder) {
  std::error_code ignored;
  return fs::symlink_status(folder / kReplicationFileName, ignored).type() !=
         fs::file_type::not_found;
}

// The name of a folder, whatever way its path was written ("runs/", "runs/.", ".").
std::string folderName(const fs::path& folder) {
  std::error_code ignored;
  fs::path full = fs::absolute(folder, ignored).lexically_normal();
  if (full.filename().empty()) full = full.parent_path();
  return full.filename().string();
}

// Reads one run folder; false, with the folder named, when its result files are missing or are
// not those of a finished run.
bool readRun(const fs::path& folder, RunResult& result) {
  std::string error;
  std::vector<ReplicationRecord> records;
  BestResults report;
  if (readReplicationLog((folder / kReplicationFileName).string(), records, error) !=
          ResultStatus::ok ||
      readBestResults((folder / kBestResultsFileName).string(), report, error) !=
          ResultStatus::ok) {
    leaveOut("run folder " + folder.string() + " left out: " + error);
    return false;
  }
  if (!reportMatchesRecords(report, records, error)) {
    leaveOut("run folder " + folder.string() + " left out: " + error);
    return false;
  }
  result.folder = folder.string();
  result.evaluator = runEvaluator(folder.string());
  result.search = runSearchName(folder.string());
  result.cost = records[bestRecordIndex(records)].cost;
  result.seconds = 0.0;
  result.evaluations = 0;
  for (const ReplicationRecord& record : records) {
    result.seconds += record.seconds;
    result.evaluations += record.evaluations;
  }
  return true;
}

}  // namespace

bool findRuns(const std::string& folder, std::vector<InstanceRuns>& instances) {
  instances.clear();
  const fs::path root(folder);
  std::error_code error;
  if (!fs::is_directory(root, error)) {
    leaveOut(folder + ": not a folder" + (error ? ": " + error.message() : std::string()));
    return false;
  }

  // Links are not followed into other trees, so that a link cannot bring a run twice or loop.
  std::vector<fs::path> runFolders;
  if (isRunFolder(root)) runFolders.push_back(root);
  bool complete = true;
  fs::recursive_directory_iterator entry(root, error);
  for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    std::error_code ignored;
    if (entry->is_symlink(ignored) || !entry->is_directory(ignored)) continue;
    if (isRunFolder(entry->path())) runFolders.push_back(entry->path());
  }
  if (error) {
    leaveOut("cannot look through every folder under " + folder + ": " + error.message());
    complete = false;
  }
  std::sort(runFolders.begin(), runFolders.end());

  // By instance, then by evaluator and search: runs of another evaluator or search are other
  // runs.
  std::map<std::tuple<std::string, std::string, std::string>, InstanceRuns> byName;
  for (const fs::path& runFolder : runFolders) {
    RunResult result;
    if (!readRun(runFolder, result)) {
      complete = false;
      continue;
    }
    // A run folder that is the folder given keeps its optimum in itself, not above it.
    const fs::path home = runFolder == root ? root : runFolder.parent_path();
    InstanceRuns& instance = byName[{folderName(runFolder == root ? root / ".." : home),
                                     result.evaluator, result.search}];
    if (std::find(instance.homes.begin(), instance.homes.end(), home.string()) ==
        instance.homes.end())
      instance.homes.push_back(home.string());
    instance.runs.push_back(result);
  }
  for (auto& [key, runs] : byName) {
    runs.name = std::get<0>(key);
    runs.evaluator = std::get<1>(key);
    runs.search = std::get<2>(key);
    instances.push_back(runs);
  }
  if (runFolders.empty()) {
    leaveOut("no run folders under " + folder + " (a run folder holds " + kReplicationFileName +
             ")");
    return false;
  }
  return complete;
}

InstanceSummary summarizeInstance(const InstanceRuns& runs) {
  InstanceSummary row;
  row.name = runs.name;
  row.evaluator = runs.evaluator;
  row.search = runs.search;
  row.runs = static_cast<int>(runs.runs.size());
  if (runs.runs.empty()) return row;
  row.best = runs.runs[0].cost;
  row.worst = runs.runs[0].cost;
  double costs = 0.0;
  double seconds = 0.0;
  double evaluations = 0.0;
  for (const RunResult& run : runs.runs) {
    row.best = std::min(row.best, run.cost);
    row.worst = std::max(row.worst, run.cost);
    costs += run.cost;
    seconds += run.seconds;
    evaluations += static_cast<double>(run.evaluations);
  }
  const double n = row.runs;
  row.mean = costs / n;
  row.meanSeconds = seconds / n;
  row.meanEvaluations = evaluations / n;
  if (row.runs < 2) {
    row.sd = std::numeric_limits<double>::quiet_NaN();
  } else {
    double squares = 0.0;
    for (const RunResult& run : runs.runs) squares += (run.cost - row.mean) * (run.cost - row.mean);
    row.sd = std::sqrt(squares / (n - 1));
  }
  return row;
}
