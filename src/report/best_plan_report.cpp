#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "data/constants.h"
#include "eval/evaluate.h"
#include "model/model_writer.h"
#include "report/report.h"
#include "solver/solver.h"

namespace {

// One variable family of the report. Its members are named stem(indices..., s) and visited
// with the period outermost, then the other indices in the order of the name, the last one
// fastest.
struct Family {
  const char* heading;
  const char* stem;
  int indicesBeforePeriod;
  const char* label;  // printed as is; its letters do not always match the name's indices
  bool binary;
};

const Family kBinaryFamilies[] = {
    {"Y (BINARY)\n", "Y", 2, "Y(i,q,s)\t", true},
    {"US (BINARY)\n", "US", 1, "US(i,s)\t", true},
    {"Z (BINARY)\n", "Z", 4, "Z(i,k,q,r,s)\t", true},
};
const Family kIntegerFamilies[] = {
    {"F (INTEGER)\n", "F", 2, "F(i,k,t)\t", false},
    {"H (INTEGER)\n", "H", 1, "H(i,s)\t", false},
    {"ZZ (INTEGER)\n", "ZZ", 2, "ZZ(i,q,s)\t", false},
    {"W (INTEGER)\n", "W", 4, "W(i,k,t,r,s)\t", false},
};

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

FamilyReport readFamily(CPXENVptr env, CPXLPptr lp, const Family& family) {
  FamilyReport report;
  const int indexCount = family.indicesBeforePeriod + 1;
  int members = 1;
  for (int j = 0; j < family.indicesBeforePeriod; ++j) members *= kMachines;
  for (int s = 0; s < kPeriods; ++s) {
    for (int member = 0; member < members; ++member) {
      int indices[5];
      int rest = member;
      for (int j = family.indicesBeforePeriod - 1; j >= 0; --j) {
        indices[j] = rest % kMachines;
        rest /= kMachines;
      }
      indices[family.indicesBeforePeriod] = s;

      std::string name = family.stem;
      for (int j = 0; j < indexCount; ++j) appendFormatted(name, j == 0 ? "(%d" : ",%d", indices[j]);
      name += ")";

      // A value counts only when the name is a column of the problem and the solution gives it.
      int column = -1;
      const int indexStatus = CPXgetcolindex(env, lp, name.c_str(), &column);
      double value = std::nan("");
      const int valueStatus = CPXgetx(env, lp, &value, column, column);
      if (indexStatus != 0 || valueStatus != 0) value = std::nan("");
      if (!passesThreshold(value, family.binary)) continue;

      report.rows += family.label;
      for (int j = 0; j < indexCount; ++j) appendFormatted(report.rows, "%d\t", indices[j]);
      report.rows += "=\t";
      appendFormatted(report.rows, "%.f\t", value);
      report.rows += "\n";
      report.consoleLines += name;
      appendFormatted(report.consoleLines, " = %.f\n", value);
    }
  }
  return report;
}

void reportError(const char* message) {
  std::fflush(stdout);
  std::fputs(message, stderr);
}

// Closes a report file after an append; false, with "Yazma Hatasi", when the text did not
// reach the file in full.
bool closeAppended(FILE* file) {
  const bool written = std::ferror(file) == 0;
  if (std::fclose(file) != 0 || !written) {
    reportError("Yazma Hatasi\n");
    return false;
  }
  return true;
}

// An objective that fits a 32-bit cost once truncated toward zero.
bool isCostValue(double objective) {
  return std::isfinite(objective) && objective > -2147483649.0 && objective < 2147483648.0;
}

}  // namespace

ReportResult reportBestPlan(LayoutPlan plan) {
  const ReportResult fileError{ReportStatus::fileError, 0};

  FILE* file = std::fopen(kBestResultsFileName, "wt");
  if (file == nullptr) {
    reportError("Okuma Hatasi\n");
    return fileError;
  }
  std::fclose(file);

  file = std::fopen(kBestResultsFileName, "at");
  if (file == nullptr) {
    reportError("Yazma Hatasi\n");
    return fileError;
  }
  std::fputs("BEST SEQUENCE\n", file);
  printPlanListing(file, plan);
  if (!closeAppended(file)) return fileError;
  // The final solve counts as one more evaluation.
  ++evaluationCount;

  const PlacementMatrix x = buildPlacementMatrix(plan);
  int status = 0;
  CPXENVptr env = CPXopenCPLEX(&status);
  // A model file that was not written must not be read: it would be an earlier model.
  const bool modelWritten = writeThreePeriodModel(plan, x);
  CPXsetintparam(env, CPX_PARAM_SCRIND, 0);
  CPXsetintparam(env, CPX_PARAM_THREADS, 0);
  CPXsetintparam(env, CPX_PARAM_PREIND, 1);
  CPXLPptr lp = CPXcreateprob(env, &status, kModelFileName);
  bool solved = modelWritten;
  int solveStatus = 0;
  if (modelWritten) {
    if (CPXreadcopyprob(env, lp, kModelFileName, nullptr) != 0) {
      reportError("CPXreadprob failed.\n");
      solved = false;
    }
    solveStatus = CPXmipopt(env, lp);
    if (solveStatus != 0) solved = false;
  } else {
    std::fflush(stdout);
    std::fprintf(stderr, "%s could not be written: the best plan is reported without a solution\n",
                 kModelFileName);
  }

  auto releaseSolver = [&]() {
    CPXfreeprob(env, &lp);
    CPXcloseCPLEX(&env);
  };

  file = std::fopen(kBestResultsFileName, "at");
  if (file == nullptr) {
    reportError("Yazma Hatasi\n");
    releaseSolver();
    return fileError;
  }

  FamilyReport binaryReports[3];
  FamilyReport integerReports[4];
  double objective = 0.0;
  bool haveObjective = false;
  if (modelWritten) {
    for (int f = 0; f < 3; ++f) binaryReports[f] = readFamily(env, lp, kBinaryFamilies[f]);
    for (int f = 0; f < 4; ++f) integerReports[f] = readFamily(env, lp, kIntegerFamilies[f]);
    haveObjective = CPXgetobjval(env, lp, &objective) == 0;
  }
  if (solved && !haveObjective) {
    reportError("the three-period model of the best plan has no solution\n");
    solved = false;
  } else if (solved && !isCostValue(objective)) {
    std::fflush(stdout);
    std::fprintf(stderr, "the three-period model of the best plan gave objective %g, not a cost\n",
                 objective);
    solved = false;
  }

  // Without a trustworthy solution the sections stay empty.
  std::fputs("BINARY VARIABLES\n", file);
  for (int f = 0; f < 3; ++f) {
    std::fputs(kBinaryFamilies[f].heading, file);
    if (!solved) continue;
    std::fputs(binaryReports[f].rows.c_str(), file);
    std::fputs(binaryReports[f].consoleLines.c_str(), stdout);
  }
  std::fputs("\n", file);
  std::fputs("INTEGER VARIABLES\n", file);
  for (int f = 0; f < 4; ++f) {
    std::fputs(kIntegerFamilies[f].heading, file);
    if (!solved) continue;
    std::fputs(integerReports[f].rows.c_str(), file);
    std::fputs(integerReports[f].consoleLines.c_str(), stdout);
  }
  const bool sectionsWritten = closeAppended(file);
  if (solveStatus != 0) reportError("CPXmipopt failed.\n");
  releaseSolver();
  if (!sectionsWritten) return fileError;

  file = std::fopen(kBestResultsFileName, "at");
  if (file == nullptr) {
    reportError("Yazma Hatasi\n");
    return fileError;
  }
  std::fputs("\n", file);
  std::fputs("OBJECTIVE VALUE\n", file);
  if (solved)
    std::fprintf(file, "%.f\t", objective);
  else
    std::fputs("no solution", file);
  if (!closeAppended(file)) return fileError;

  if (!solved) return ReportResult{ReportStatus::noSolution, 0};
  return ReportResult{ReportStatus::solved, static_cast<int>(objective)};
}
