#include <cstdio>
#include <string>
#include <vector>

#include "data/instance_text.h"
#include "formats/result_formats.h"
#include "io/io.h"
#include "report_page/report_page.h"

namespace {

// A file the page must never be written over, and what it is.
struct KeptFile {
  std::string path;
  const char* what;
};

// The files of the run folder (the working folder) and the data file: the page's inputs, the
// run's other results and scratch model, the console files of a run of a batch
// (scripts/batch.sh), the optimum files the page looks for and the folder's lock.
std::vector<KeptFile> keptFiles(const std::string& dataPath) {
  const char* const input = "an input of the page";
  const char* const result = "a file of the run";
  return {{dataPath, input},
          {kBestResultsFileName, input},
          {kReplicationFileName, input},
          {kSearchTraceFileName, input},
          {kOptimumFileName, input},
          {std::string("../") + kOptimumFileName, input},
          {kFitnessTimeFileName, result},
          {kModelFileName, result},
          {"console.txt", result},
          {"errors.txt", result},
          {kFolderLockFileName, "the folder's lock file"}};
}

int fail(const std::string& message) {
  reportError("%s", message.c_str());
  return 1;
}

}  // namespace

int writeReportPage(const Instance& data, const std::string& dataPath, const std::string& outPath,
                    const std::string& bestKnownPath) {
  if (outPath.empty()) return fail("no file name for the page");
  ReportInputs inputs;
  inputs.dataFileName = dataPath;
  inputs.data = data;
  std::string error;

  if (readBestResults(kBestResultsFileName, inputs.best, error) != ResultStatus::ok)
    return fail(error);
  if (readReplicationLog(kReplicationFileName, inputs.records, error) != ResultStatus::ok)
    return fail(error);

  const ResultStatus traceStatus = readSearchTrace(kSearchTraceFileName, inputs.trace, error);
  if (traceStatus != ResultStatus::ok && traceStatus != ResultStatus::absent) return fail(error);
  inputs.haveTrace = traceStatus == ResultStatus::ok;

  // The optimum of a batch of runs is kept beside the run folders, one level up.
  std::string optimumWarning;
  for (const std::string& candidate :
       {std::string(kOptimumFileName), "../" + std::string(kOptimumFileName)}) {
    OptimumFile file;
    const ResultStatus status = readOptimumFile(candidate, file, error);
    if (status == ResultStatus::absent) continue;
    inputs.optimumFileName = candidate;
    // An optimum file that cannot be read as one (the empty file that `mlayout optimum >
    // optimum.txt` leaves when the optimum is refused) gives no optimum, not no page: the page
    // and standard error say why.
    if (status != ResultStatus::ok) {
      inputs.optimumRefused = "it cannot be read as an optimum file (" + error + ")";
      optimumWarning = error + "; the page is written without the optimum";
      break;
    }
    // An optimum of other data, or one that its own plan does not cost, proves nothing here:
    // the page says so instead of giving a gap.
    std::string why;
    if (optimumFileHolds(file, inputs.data, why)) {
      inputs.optimum = file.optimum;
    } else {
      inputs.optimumRefused = why;
    }
    break;
  }

  if (!bestKnownPath.empty()) {
    BestKnownValues values;
    const ResultStatus status = readBestKnownFile(bestKnownPath, values, error);
    if (status != ResultStatus::ok)
      return fail(status == ResultStatus::absent
                      ? bestKnownPath + ": cannot open the file of best-known values: " + error
                      : error);
    const auto known = values.find(instanceDigest(inputs.data));
    if (known != values.end()) {
      inputs.bestKnown = known->second.value;
      inputs.bestKnownSource = bestKnownPath + ":" + std::to_string(known->second.line);
    }
  }

  for (const KeptFile& kept : keptFiles(dataPath)) {
    if (!namesFile(outPath, kept.path)) continue;
    const std::string shown = printableText(outPath);
    return fail(shown + ": is " + kept.what +
                (shown == kept.path ? std::string() : " (" + printableText(kept.path) + ")") +
                "; the page needs a file of its own");
  }

  if (!hasPlanShape(inputs.best.plan, data.machines, data.periods))
    return fail(std::string(kBestResultsFileName) + ": its best plan is not one of " +
                printableText(dataPath) + " (" + std::to_string(data.periods) +
                (data.periods == 1 ? " period of " : " periods of ") +
                std::to_string(data.machines) + " machines)");
  if (!reportMatchesRecords(inputs.best, inputs.records, error)) return fail(error);
  // The best plan is costed as `mlayout cost` costs it, by the direct evaluator, which writes
  // no model; a period it cannot settle is solved as a MILP from a model file in a temporary
  // folder: nothing is written in the run folder.
  inputs.cost = checkedPlanCost(data, inputs.best.plan);

  // The page takes the place of an earlier one in one step, so that a reader never sees half a
  // page; a device in its place (such as /dev/null) takes the page and stays.
  std::string why;
  if (replaceFileText(outPath, buildReportPage(inputs), FileSync::none, LinkInPlace::replaced,
                      why) != FileWrite::written)
    return fail(outPath + ": cannot be written: " + why);
  if (!optimumWarning.empty()) reportError("%s", printableText(optimumWarning).c_str());
  return 0;
}
