#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

#include "data/constants.h"
#include "data/instance.h"
#include "data/instance_text.h"
#include "formats/result_formats.h"
#include "io/io.h"
#include "result_files/result_files.h"
#include "summary/summary.h"

namespace fs = std::filesystem;

namespace {

void say(const std::string& message) {
  reportError("mlayout summary: %s", printableText(message).c_str());
}

// Looks at the entry itself without following it, so a dangling link still counts. A status that
// cannot be read is not "not_found" either, so such a folder goes on to readRun instead of being
// skipped silently.
bool isRunFolder(const fs::path& folder) {
  std::error_code ignored;
  return fs::symlink_status(folder / kReplicationFileName, ignored).type() !=
         fs::file_type::not_found;
}

// The name of a folder, whatever way its path was written ("runs/", "runs/.", ".").
std::string folderName(const fs::path& folder) {
  std::error_code ignored;
  fs::path full = fs::absolute(folder, ignored).lexically_normal();
  // Normalising "runs/." gives "runs/", whose last component is empty; its parent path then ends
  // in "runs".
  if (full.filename().empty()) full = full.parent_path();
  return full.filename().string();
}

// The data the run had: the digest and sizes of its "DATA32_1.txt", or why there are none.
void readRunData(const fs::path& folder, RunResult& result) {
  const std::string path = (folder / kDataFileName).string();
  std::string bytes, why;
  // A pipe that nobody writes to must not hold the summary up.
  const FileReadStatus status =
      readFileBounded(path, kMaxDataFileBytes, bytes, why, PipeOpen::noWait);
  if (status == FileReadStatus::missing || status == FileReadStatus::cannotOpen) {
    result.data = RunData::absent;
    result.dataProblem = path + ": " + why;
    return;
  }
  Instance instance;
  std::string error;
  std::vector<std::string> warnings;
  if (status != FileReadStatus::ok || !parseInstance(bytes, path, instance, error, warnings)) {
    result.data = RunData::refused;
    result.dataProblem = status != FileReadStatus::ok ? path + ": " + why : error;
    return;
  }
  result.data = RunData::read;
  result.dataDigest = instanceDigest(instance);
  result.dataSizes = std::to_string(instance.machines) + "x" + std::to_string(instance.products) +
                     "x" + std::to_string(instance.periods);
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
    say("run folder " + folder.string() + " left out: " + error);
    return false;
  }
  if (!reportMatchesRecords(report, records, error)) {
    say("run folder " + folder.string() + " left out: " + error);
    return false;
  }
  result.folder = folder.string();
  std::string why;
  result.evaluator = runEvaluator(folder.string(), why);
  if (result.evaluator == "unknown") say(why + "; the run is counted with the evaluator unknown");
  why.clear();
  result.search = runSearchName(folder.string(), why);
  if (result.search == "unknown") say(why + "; the run is counted with the search unknown");
  readRunData(folder, result);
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
    say(folder + ": not a folder" + (error ? ": " + error.message() : std::string()));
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
    say("cannot look through every folder under " + folder + ": " + error.message());
    complete = false;
  }
  std::sort(runFolders.begin(), runFolders.end());

  // By instance, then by data, then by evaluator and search: runs on other data, of another
  // evaluator or another search are other runs. Runs without data that can be read are kept
  // together, apart from the rest.
  using Key = std::tuple<std::string, int, std::string, std::string, std::string>;
  std::map<Key, InstanceRuns> byName;
  for (const fs::path& runFolder : runFolders) {
    RunResult result;
    if (!readRun(runFolder, result)) {
      complete = false;
      continue;
    }
    // A run folder that is the folder given keeps its optimum in itself, not above it.
    const fs::path home = runFolder == root ? root : runFolder.parent_path();
    const std::string name = folderName(runFolder == root ? root / ".." : home);
    InstanceRuns& instance = byName[Key(name, static_cast<int>(result.data), result.dataDigest,
                                        result.evaluator, result.search)];
    instance.data = result.data;
    instance.dataDigest = result.dataDigest;
    instance.dataSizes = result.dataSizes;
    if (std::find(instance.homes.begin(), instance.homes.end(), home.string()) ==
        instance.homes.end())
      instance.homes.push_back(home.string());
    instance.runs.push_back(result);
  }
  for (auto& [key, runs] : byName) {
    runs.name = std::get<0>(key);
    runs.label = runs.name;
    runs.evaluator = std::get<3>(key);
    runs.search = std::get<4>(key);
    instances.push_back(runs);
  }
  if (runFolders.empty()) {
    say("no run folders under " + folder + " (a run folder holds " + kReplicationFileName + ")");
    return false;
  }
  return complete;
}

void labelInstancesByData(std::vector<InstanceRuns>& instances) {
  // The data of each name, in the order of the instances (which are sorted by name and data).
  std::map<std::string, std::vector<const InstanceRuns*>> dataOfName;
  for (const InstanceRuns& runs : instances) {
    std::vector<const InstanceRuns*>& data = dataOfName[runs.name];
    const bool known = std::any_of(data.begin(), data.end(), [&runs](const InstanceRuns* other) {
      return other->data == runs.data && other->dataDigest == runs.dataDigest;
    });
    if (!known) data.push_back(&runs);
  }
  std::map<std::pair<int, std::string>, std::string> labelOfData;
  for (const auto& [name, data] : dataOfName) {
    if (data.size() < 2) continue;
    // The first digits of a digest tell data apart; all of them when those do not.
    size_t digits = 8;
    std::set<std::string> starts;
    for (const InstanceRuns* runs : data)
      if (runs->data == RunData::read)
        starts.insert(runs->dataSizes + runs->dataDigest.substr(0, digits));
    if (starts.size() <
        static_cast<size_t>(std::count_if(data.begin(), data.end(), [](const InstanceRuns* runs) {
          return runs->data == RunData::read;
        })))
      digits = std::string::npos;
    std::string message = "the runs named " + name + " are on " + std::to_string(data.size()) +
                          " different data: a row for each,";
    for (size_t n = 0; n < data.size(); ++n) {
      const InstanceRuns& runs = *data[n];
      std::string label;
      if (runs.data == RunData::read) {
        label = name + " (" + runs.dataSizes + " data " + runs.dataDigest.substr(0, digits) + ")";
      } else {
        label = name + (runs.data == RunData::absent ? " (no data file)" : " (data refused)");
      }
      labelOfData[{static_cast<int>(runs.data), name + "\n" + runs.dataDigest}] = label;
      message += (n == 0 ? " " : ", ") + label + " from " + runs.runs[0].folder;
    }
    say(message);
  }
  for (InstanceRuns& runs : instances) {
    const auto found =
        labelOfData.find({static_cast<int>(runs.data), runs.name + "\n" + runs.dataDigest});
    runs.label = found == labelOfData.end() ? runs.name : found->second;
  }
}

InstanceSummary summarizeInstance(const InstanceRuns& runs) {
  InstanceSummary row;
  row.name = runs.label.empty() ? runs.name : runs.label;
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
