#include <cstdio>
#include <string>
#include <vector>

#include "app/commands.h"
#include "data/instance_text.h"
#include "data/qaplib.h"
#include "io/io.h"

namespace {

// QAPLIB's largest instances of the sizes a data file takes are some tens of kilobytes.
constexpr size_t kMostImportBytes = size_t(4) << 20;

// The text of the file at `path`, or false with its message printed.
bool readImportFile(const std::string& path, const char* what, std::string& text) {
  std::string why;
  const std::string shown = printableText(path);
  switch (readFileBounded(path, kMostImportBytes, text, why)) {
    case FileReadStatus::ok:
      return true;
    case FileReadStatus::missing:
    case FileReadStatus::folder:
    case FileReadStatus::cannotOpen:
      reportError("mlayout import: %s: cannot open the %s: %s", shown.c_str(), what, why.c_str());
      return false;
    case FileReadStatus::tooLarge:
      reportError("mlayout import: %s: the %s is larger than %zu bytes; it is not read",
                  shown.c_str(), what, kMostImportBytes);
      return false;
    case FileReadStatus::readFailed:
      break;
  }
  reportError("mlayout import: %s: cannot read the %s: %s", shown.c_str(), what, why.c_str());
  return false;
}

// The plan row of the published solution in `path`, or false with its message printed. QAPLIB
// gives some solutions with the roles of the two matrices exchanged: the permutation read either
// way must cost what the file says.
bool solutionRow(const std::string& path, const QaplibProblem& problem, std::vector<int>& row) {
  std::string text, error;
  QaplibSolution solution;
  if (!readImportFile(path, "solution file", text)) return false;
  if (!parseQaplibSolution(text, path, problem.size, solution, error)) {
    reportError("mlayout import: %s", error.c_str());
    return false;
  }
  const long long cost = qaplibCost(problem, solution.locationOf);
  if (cost == solution.cost) {
    row = qaplibPlanRow(solution);
    return true;
  }
  const QaplibSolution inverse = inverseSolution(solution);
  const long long inverseCost = qaplibCost(problem, inverse.locationOf);
  if (inverseCost == solution.cost) {
    row = qaplibPlanRow(inverse);
    return true;
  }
  reportError(
      "mlayout import: %s: the permutation costs %lld (%lld read as the facility at each "
      "location), not the %lld the file gives: it is not a solution of this instance",
      printableText(path).c_str(), cost, inverseCost, solution.cost);
  return false;
}

// Writes `text` to the data file at `path` as generate does: a new file renamed into place,
// so that a failure leaves what was there; false with its message printed.
bool writeDataFile(const std::string& path, const std::string& text) {
  std::string why;
  const FileWrite written = replaceFileText(path, text, FileSync::none, LinkInPlace::refused, why);
  if (written == FileWrite::written) return true;
  reportError("mlayout import: %s: cannot %s the data file: %s", printableText(path).c_str(),
              written == FileWrite::notCreated ? "create" : "write", why.c_str());
  return false;
}

}  // namespace

int importCommand(const ImportOptions& options) {
  std::string text, error;
  if (!readImportFile(options.path, "instance file", text)) return 1;
  QaplibProblem problem;
  if (!parseQaplibProblem(text, options.path, problem, error)) {
    reportError("mlayout import: %s", error.c_str());
    return 1;
  }
  const Instance data = qaplibInstance(problem);
  const std::string dataText = instanceText(data);
  // What is written is a data file the program takes, the reader's checks included (a cost that
  // could leave the 32-bit range is refused here, named after the instance file).
  Instance readBack;
  std::vector<std::string> warnings;
  if (!parseInstance(dataText, options.path, readBack, error, warnings) || !(readBack == data)) {
    reportError("mlayout import: the instance is not one the program can take: %s", error.c_str());
    return 1;
  }
  std::vector<int> row;
  if (!options.solutionPath.empty() && !solutionRow(options.solutionPath, problem, row)) return 1;
  for (const std::string& warning : warnings) reportError("mlayout import: %s", warning.c_str());
  if (options.outPath.empty()) {
    std::fputs(dataText.c_str(), stdout);
    return standardOutputWritten("mlayout import") ? 0 : 1;
  }
  if (!writeDataFile(options.outPath, dataText)) return 1;
  if (!row.empty()) {
    std::string line = "plan";
    for (int machine : row) line += " " + std::to_string(machine);
    std::printf("%s\n", line.c_str());
    return standardOutputWritten("mlayout import") ? 0 : 1;
  }
  return 0;
}
