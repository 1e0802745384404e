#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "data/constants.h"
#include "end_of_run/end_of_run.h"
#include "eval/evaluation.h"
#include "eval/period_solver.h"
#include "formats/result_formats.h"
#include "io/console.h"
#include "io/io.h"
#include "model/model_check.h"
#include "model/model_file.h"
#include "solver/solver.h"

namespace {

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
      for (int j = 0; j < indexCount; ++j)
        name += formattedText(j == 0 ? "(%d" : ",%d", indices[j]);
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
    for (int index : indices) report.rows += formattedText("%d\t", index);
    report.rows += "=\t";
    report.rows += formattedText("%.f\t", value);
    report.rows += "\n";
    report.consoleLines += name;
    report.consoleLines += formattedText(" = %.f\n", value);
  });
  return report;
}

// An objective that fits a 32-bit cost once truncated toward zero.
bool isCostValue(double objective) {
  return std::isfinite(objective) && objective > -2147483649.0 && objective < 2147483648.0;
}

// A final solve whose objective can be the plan's cost.
bool isUsable(const SolveOutcome& solve) { return solve.found && isCostValue(solve.objective); }

// One line on standard error for a final solve of the model of all `periods` periods without a
// usable objective. A model that was not
// read or not optimised has been reported by the solve itself.
void explainUnusable(const SolveOutcome& solve, int periods) {
  if (solve.run == SolveRun::notRead || solve.run == SolveRun::optimisationFailed) return;
  const std::string model = periodsAdjective(periods);
  if (!solve.found) {
    reportError("the %s model of the best plan has no objective value: %s", model.c_str(),
                solve.message.c_str());
  } else if (!isCostValue(solve.objective)) {
    reportError("the %s model of the best plan gave objective %g, not a cost", model.c_str(),
                solve.objective);
  }
}

enum class Sections { notWritten, written, cannotOpen, cannotClose };

// Appends the binary and the integer variable sections to the report, echoing every reported
// row on a detailed `console`. The rows come from `values` when they are a usable solution
// (`usable` tells: for the solved problem `model`, once its objective is fetched); without
// values the sections stay empty.
Sections appendVariableSections(Console& console, const Instance& data, const ValueOf* values,
                                SolvedModel* model, bool& usable) {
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
      explainUnusable(solve, data.periods);
      usable = isUsable(solve);
    }
  }

  // Without a trustworthy solution the sections stay empty.
  std::fprintf(file, "%s\n", kReportBinaryHeading);
  for (int f = 0; f < kBinaryFamilyCount; ++f) {
    std::fprintf(file, "%s\n", kBinaryFamilies[f].heading);
    if (!usable) continue;
    std::fputs(binaryReports[f].rows.c_str(), file);
    if (console.showsDetail()) console.write(binaryReports[f].consoleLines);
  }
  std::fputs("\n", file);
  std::fprintf(file, "%s\n", kReportIntegerHeading);
  for (int f = 0; f < kIntegerFamilyCount; ++f) {
    std::fprintf(file, "%s\n", kIntegerFamilies[f].heading);
    if (!usable) continue;
    std::fputs(integerReports[f].rows.c_str(), file);
    if (console.showsDetail()) console.write(integerReports[f].consoleLines);
  }
  return closeResultFile(file, kBestResultsFileName) ? Sections::written : Sections::cannotClose;
}

// The optimal solution values of the plan's periods by `solver`, with their objective (the
// rearrangement cost and the period optima). False when the solver does not give a period's
// values: the model is then solved as a MILP.
bool solvePeriodValues(PeriodSolver& solver, const Instance& data, const LayoutPlan& plan,
                       std::vector<PeriodValues>& periods, long long& objective) {
  objective = rearrangementConstant(data, plan);
  for (int s = 0; s < data.periods; ++s) {
    int64_t periodObjective = 0;
    PeriodValues values;
    if (!solver.solveWithValues(PeriodModel{plan, s}, periodObjective, values)) return false;
    objective += periodObjective;
    periods.push_back(std::move(values));
  }
  return true;
}

// The value of a member of the model of a whole plan in the solutions of its periods, by its
// family's stem and its indices (the period last).
double periodValue(const std::vector<PeriodValues>& periods, const std::string& stem,
                   const std::vector<int>& at) {
  return periods[static_cast<size_t>(at.back())](stem, at);
}

// The values of the periods' solutions by a variable's stem and indices, for the check of the
// model of the whole plan: false for a name of no family of the report or out of its ranges.
ModelTextCheck::Values periodVariables(const Instance& data,
                                       const std::vector<PeriodValues>& periods) {
  std::vector<const ReportFamily*> families;
  for (const ReportFamily& family : kBinaryFamilies) families.push_back(&family);
  for (const ReportFamily& family : kIntegerFamilies) families.push_back(&family);
  return [&data, &periods, families](std::string_view stem, const std::vector<int>& at,
                                     double& value) {
    for (const ReportFamily* family : families) {
      if (stem != family->stem) continue;
      const size_t before = std::strlen(family->indexKinds);
      if (at.size() != before + 1 || at.back() < 0 || at.back() >= data.periods) return false;
      for (size_t j = 0; j < before; ++j) {
        const int range = family->indexKinds[j] == 'm' ? data.machines : data.products;
        if (at[j] < 0 || at[j] >= range) return false;
      }
      value = periodValue(periods, family->stem, at);
      return true;
    }
    return false;
  };
}

// The check of one part of the model of a whole plan.
struct PartCheck {
  bool read = false;
  bool holds = false;
  bool ended = false;  // the part reached END
  double objective = 0.0;
  std::string why;
};

// Whether every part read holds and the last one ends the model: then `objective` is the
// model's objective; otherwise `why` says what did not hold first.
bool checksHold(const std::vector<PartCheck>& checks, double& objective, std::string& why) {
  objective = 0.0;
  const PartCheck* last = nullptr;
  for (const PartCheck& check : checks) {
    if (!check.read) continue;
    if (!check.holds) {
      why = check.why;
      return false;
    }
    objective += check.objective;
    last = &check;
  }
  if (last == nullptr || !last->ended) {
    why = "the model text ends before END";
    return false;
  }
  return true;
}

// The report of the plan from the solutions of its periods, when the evaluation's evaluator gives
// their values and they pass the check against the written model: its sections and objective.
// `handled` is false when the model is to be solved as a MILP instead (then nothing has been
// written after the plan).
ReportResult reportFromPeriods(Console& console, Evaluation& evaluation, const LayoutPlan& plan,
                               bool& handled) {
  handled = false;
  const ReportResult fileError{ReportStatus::fileError, 0};
  const Instance& data = evaluation.instance();
  // A solver of its own, started cold: the report does not depend on the plans evaluated before.
  const std::unique_ptr<PeriodSolver> solver = evaluation.settings().evaluator.makeSolver(
      data, evaluation.modelTexts(), evaluation.solver(), {});
  std::vector<PeriodValues> periods;
  long long objective = 0;
  if (!solvePeriodValues(*solver, data, plan, periods, objective)) return fileError;
  // The model of the whole plan is written as always; the values are checked against it. A
  // model that cannot be written ends the report as it ends the MILP's: no values, no solution.
  // The values are checked against every line of the model as it is written, rather than by
  // reading the file back: at 40 machines it runs to hundreds of megabytes. Each part of the
  // text is checked on its own, where it is built.
  const ModelTextCheck::Values variables = periodVariables(data, periods);
  std::vector<PartCheck> checks(static_cast<size_t>(planConstraintPartCount(data)) + 2);
  const auto readPart = [&](const std::string& part, int number, ModelSection section) {
    PartCheck& check = checks[static_cast<size_t>(number)];
    ModelTextCheck reader(variables, section);
    reader.read(part);
    check.read = true;
    check.holds = reader.finish(check.objective, check.why, false);
    check.ended = reader.ended();
  };
  if (!writePlanModel(evaluation.modelTexts(), plan, kModelFileName, readPart)) {
    handled = true;
    SolveOutcome notWritten;
    notWritten.run = SolveRun::modelNotWritten;
    notWritten.message = std::string(kModelFileName) + " could not be written";
    explainUnusable(notWritten, data.periods);
    bool usable = false;
    if (appendVariableSections(console, data, nullptr, nullptr, usable) != Sections::written)
      return fileError;
    FILE* file = openResultFile(kBestResultsFileName, "at");
    if (file == nullptr) return fileError;
    std::fputs("\n", file);
    std::fprintf(file, "%s\n", kReportObjectiveHeading);
    std::fputs(kReportNoSolution, file);
    if (!closeResultFile(file, kBestResultsFileName)) return fileError;
    return ReportResult{ReportStatus::noSolution, 0};
  }
  double checked = 0.0;
  std::string why;
  if (!checksHold(checks, checked, why) || checked != static_cast<double>(objective)) {
    if (why.empty()) why = "its objective is not the sum of the period optima";
    reportError(
        "the direct solution of the best plan does not hold in %s: %s; the model is "
        "solved as a MILP",
        kModelFileName, why.c_str());
    return fileError;
  }
  handled = true;
  const ValueOf values = [&periods](const std::string& name, const std::vector<int>& indices) {
    return periodValue(periods, name.substr(0, name.find('(')), indices);
  };
  bool usable = false;
  if (appendVariableSections(console, data, &values, nullptr, usable) != Sections::written)
    return fileError;
  FILE* file = openResultFile(kBestResultsFileName, "at");
  if (file == nullptr) return fileError;
  std::fputs("\n", file);
  std::fprintf(file, "%s\n", kReportObjectiveHeading);
  std::fprintf(file, "%.f\t", checked);
  if (!closeResultFile(file, kBestResultsFileName)) return fileError;
  if (!isCostValue(checked)) return ReportResult{ReportStatus::noSolution, 0};
  return ReportResult{ReportStatus::solved, static_cast<int>(checked)};
}

}  // namespace

ReportResult reportBestPlan(Console& console, Evaluation& evaluation, const LayoutPlan& plan) {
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

  // When the evaluator gives the periods' own solutions they are the report's, checked against
  // the written model first; anything they cannot settle is solved as a MILP.
  bool handled = false;
  const ReportResult fromPeriods = reportFromPeriods(console, evaluation, plan, handled);
  if (handled) return fromPeriods;

  const Instance& data = evaluation.instance();
  ModelTexts& texts = evaluation.modelTexts();
  Sections sections = Sections::notWritten;
  bool usable = false;
  // The sections are written while the problem is open, so that "CPXmipopt failed." follows
  // them; after a report file that cannot be opened no objective is fetched.
  const SolveOutcome solve = solveModelFile(
      evaluation.solver(), [&texts, &plan] { return writePlanModel(texts, plan); },
      [&console, &data, &sections, &usable](SolvedModel& model) {
        const ValueOf values = [&model](const std::string& name, const std::vector<int>&) {
          return model.columnValue(name.c_str());
        };
        sections = appendVariableSections(console, data, &values, &model, usable);
        return sections != Sections::cannotOpen;
      });
  if (sections == Sections::notWritten) {
    // The solve ended before there was a problem to read.
    explainUnusable(solve, data.periods);
    sections = appendVariableSections(console, data, nullptr, nullptr, usable);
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
