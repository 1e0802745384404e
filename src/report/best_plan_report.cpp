#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <cstring>
#include <functional>
#include <vector>

#include "data/constants.h"
#include "eval/evaluation.h"
#include "io/io.h"
#include "model/model_writer.h"
#include "report/report.h"

namespace {

void appendFormatted(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return;
  if (static_cast<size_t>(length) < sizeof buffer) {
    out.append(buffer, static_cast<size_t>(length));
    return;
  }
  std::string large(static_cast<size_t>(length) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(&large[0], large.size(), format, args);
  va_end(args);
  large.resize(static_cast<size_t>(length));
  out += large;
}

bool passesThreshold(double value, bool binary) {
  if (std::isnan(value)) return false;
  return binary ? value >= kBinaryReportThreshold : value > kIntegerReportThreshold;
}

// The report rows and console lines of one family, from the solved problem.
struct FamilyReport {
  std::string rows;
  std::string consoleLines;
};

// The value of a family's member in a solution, by its name and its indices (the period last).
using ValueOf = std::function<double(const std::string& name, const std::vector<int>& indices)>;

// Calls `visit` with the name and the indices of every member of `family` in the order of the
// report: the period outermost, then the indices of the name, the last one fastest.
template <typename Visit>
void forEachMember(const Instance& data, const ReportFamily& family, Visit visit) {
  const int before = static_cast<int>(std::strlen(family.indexKinds));
  const int indexCount = before + 1;
  std::vector<int> ranges(static_cast<size_t>(before));
  long long members = 1;
  for (int j = 0; j < before; ++j) {
    ranges[static_cast<size_t>(j)] = family.indexKinds[j] == 'm' ? data.machines : data.products;
    members *= ranges[static_cast<size_t>(j)];
  }
  std::vector<int> indices(static_cast<size_t>(indexCount));
  for (int s = 0; s < data.periods; ++s) {
    for (long long member = 0; member < members; ++member) {
      long long rest = member;
      for (int j = before - 1; j >= 0; --j) {
        const int range = ranges[static_cast<size_t>(j)];
        indices[static_cast<size_t>(j)] = static_cast<int>(rest % range);
        rest /= range;
      }
      indices[static_cast<size_t>(before)] = s;

      std::string name = family.stem;
      for (int j = 0; j < indexCount; ++j) appendFormatted(name, j == 0 ? "(%d" : ",%d", indices[j]);
      name += ")";
      visit(name, indices);
    }
  }
}

FamilyReport readFamily(const Instance& data, const ValueOf& valueOf, const ReportFamily& family,
                        bool binary) {
  FamilyReport report;
  forEachMember(data, family, [&](const std::string& name, const std::vector<int>& indices) {
    const double value = valueOf(name, indices);
    if (!passesThreshold(value, binary)) return;
    report.rows += family.label;
    report.rows += "\t";
    for (int index : indices) appendFormatted(report.rows, "%d\t", index);
    report.rows += "=\t";
    appendFormatted(report.rows, "%.f\t", value);
    report.rows += "\n";
    report.consoleLines += name;
    appendFormatted(report.consoleLines, " = %.f\n", value);
  });
  return report;
}

// An objective that fits a 32-bit cost once truncated toward zero.
bool isCostValue(double objective) {
  return std::isfinite(objective) && objective > -2147483649.0 && objective < 2147483648.0;
}

// A final solve whose objective can be the plan's cost.
bool isUsable(const SolveOutcome& solve) { return solve.found && isCostValue(solve.objective); }

// One line on standard error for a final solve without a usable objective. A model that was not
// read or not optimised has been reported by the solve itself.
void explainUnusable(const SolveOutcome& solve) {
  if (solve.run == SolveRun::notRead || solve.run == SolveRun::optimisationFailed) return;
  if (!solve.found) {
    reportError("the three-period model of the best plan has no objective value: %s",
                solve.message.c_str());
  } else if (!isCostValue(solve.objective)) {
    reportError("the three-period model of the best plan gave objective %g, not a cost",
                solve.objective);
  }
}

enum class Sections { notWritten, written, cannotOpen, cannotClose };

// Appends the binary and the integer variable sections to the report, echoing every reported
// row on standard output. The rows come from `values` when they are a usable solution
// (`usable` tells: for the solved problem `model`, once its objective is fetched); without
// values the sections stay empty.
Sections appendVariableSections(const Instance& data, const ValueOf* values, SolvedModel* model,
                                bool& usable) {
  usable = false;
  FILE* file = openResultFile(kBestResultsFileName, "at");
  if (file == nullptr) return Sections::cannotOpen;
  FamilyReport binaryReports[kBinaryFamilyCount];
  FamilyReport integerReports[kIntegerFamilyCount];
  if (values != nullptr) {
    for (int f = 0; f < kBinaryFamilyCount; ++f)
      binaryReports[f] = readFamily(data, *values, kBinaryFamilies[f], true);
    for (int f = 0; f < kIntegerFamilyCount; ++f)
      integerReports[f] = readFamily(data, *values, kIntegerFamilies[f], false);
    usable = true;
    if (model != nullptr) {
      const SolveOutcome& solve = model->result();
      explainUnusable(solve);
      usable = isUsable(solve);
    }
  }

  // Without a trustworthy solution the sections stay empty.
  std::fprintf(file, "%s\n", kReportBinaryHeading);
  for (int f = 0; f < kBinaryFamilyCount; ++f) {
    std::fprintf(file, "%s\n", kBinaryFamilies[f].heading);
    if (!usable) continue;
    std::fputs(binaryReports[f].rows.c_str(), file);
    if (consoleShowsDetail()) std::fputs(binaryReports[f].consoleLines.c_str(), stdout);
  }
  std::fputs("\n", file);
  std::fprintf(file, "%s\n", kReportIntegerHeading);
  for (int f = 0; f < kIntegerFamilyCount; ++f) {
    std::fprintf(file, "%s\n", kIntegerFamilies[f].heading);
    if (!usable) continue;
    std::fputs(integerReports[f].rows.c_str(), file);
    if (consoleShowsDetail()) std::fputs(integerReports[f].consoleLines.c_str(), stdout);
  }
  return closeResultFile(file, kBestResultsFileName) ? Sections::written : Sections::cannotClose;
}

}  // namespace

ReportResult reportBestPlan(Evaluation& evaluation, const LayoutPlan& plan) {
  const ReportResult fileError{ReportStatus::fileError, 0};

  FILE* file = openResultFile(kBestResultsFileName, "wt");
  if (file == nullptr) return fileError;
  std::fclose(file);

  file = openResultFile(kBestResultsFileName, "at");
  if (file == nullptr) return fileError;
  std::fprintf(file, "%s\n", kReportPlanHeading);
  printPlanListing(file, plan);
  if (!closeResultFile(file, kBestResultsFileName)) return fileError;
  // The final solve counts as one more evaluation.
  ++evaluation.state.evaluationCount;

  const Instance& data = evaluation.instance();
  ModelTexts& texts = evaluation.modelTexts();
  const PlacementMatrix x = buildPlacementMatrix(plan);
  Sections sections = Sections::notWritten;
  bool usable = false;
  // The sections are written while the problem is open, so that "CPXmipopt failed." follows
  // them; after a report file that cannot be opened no objective is fetched.
  const SolveOutcome solve = solveModelFile(
      [&texts, &plan, &x] { return writeThreePeriodModel(texts, plan, x); },
      [&data, &sections, &usable](SolvedModel& model) {
        const ValueOf values = [&model](const std::string& name, const std::vector<int>&) {
          return model.columnValue(name.c_str());
        };
        sections = appendVariableSections(data, &values, &model, usable);
        return sections != Sections::cannotOpen;
      });
  if (sections == Sections::notWritten) {
    // The solve ended before there was a problem to read.
    explainUnusable(solve);
    sections = appendVariableSections(data, nullptr, nullptr, usable);
  }
  if (sections != Sections::written) return fileError;

  file = openResultFile(kBestResultsFileName, "at");
  if (file == nullptr) return fileError;
  std::fputs("\n", file);
  std::fprintf(file, "%s\n", kReportObjectiveHeading);
  if (usable)
    std::fprintf(file, "%.f\t", solve.objective);
  else
    std::fputs(kReportNoSolution, file);
  if (!closeResultFile(file, kBestResultsFileName)) return fileError;

  if (!usable) return ReportResult{ReportStatus::noSolution, 0};
  return ReportResult{ReportStatus::solved, static_cast<int>(solve.objective)};
}
