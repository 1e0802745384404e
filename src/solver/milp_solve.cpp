#include "solver/milp_solve.h"

#include <csetjmp>
#include <cmath>
#include <cstdio>

#include <glpk.h>

namespace {

// Everything one GLPK run needs and gives, in plain arrays owned by the caller, so that the
// code between setjmp and a longjmp from GLPK's error hook holds no object with a destructor.
struct GlpkJob {
  int rows;
  int columns;
  const int* rowType;
  const double* rowLower;
  const double* rowUpper;
  const int* columnType;
  const double* columnLower;
  const double* columnUpper;
  const char* columnInteger;
  const double* objective;
  double objectiveConstant;
  bool maximize;
  int terms;  // entries 1..terms of ia, ja, ar
  const int* ia;
  const int* ja;
  const double* ar;
  bool presolve;
  bool screenOutput;
  // Results.
  int simplexReturn;
  int simplexStatus;
  int intoptReturn;
  int mipStatus;
  double* values;  // values[0 .. columns - 1]
};

int memoryLimitMegabytes = 0;  // 0: no limit

std::jmp_buf glpkErrorJump;
bool glpkGuardActive = false;
bool glpkScreenOutput = false;
// The last two lines GLPK wrote: when it raises an error, its message and then the line that
// names its source file. Fixed buffers: the hook runs inside GLPK and must not allocate.
struct TerminalLine {
  char text[160];
  size_t length;
};
TerminalLine glpkLines[2];  // [0]: the line before the last, [1]: the last or current one
bool glpkLineComplete = false;

int glpkTerminalHook(void*, const char* text) {
  for (; *text; ++text) {
    if (glpkLineComplete) {
      glpkLines[0] = glpkLines[1];
      glpkLines[1].length = 0;
      glpkLines[1].text[0] = '\0';
      glpkLineComplete = false;
    }
    if (*text == '\n') {
      glpkLineComplete = true;
    } else if (glpkLines[1].length + 1 < sizeof glpkLines[1].text) {
      glpkLines[1].text[glpkLines[1].length++] = *text;
      glpkLines[1].text[glpkLines[1].length] = '\0';
    }
  }
  return glpkScreenOutput ? 0 : 1;  // nonzero: GLPK writes nothing itself
}

void glpkErrorHook(void*) {
  if (glpkGuardActive) {
    glpkGuardActive = false;
    std::longjmp(glpkErrorJump, 1);
  }
}

void glpkBuildAndSolve(GlpkJob* job) {
  // GLPK writes its error messages whatever glp_term_out says; the hook keeps them off the
  // screen too unless output was asked for.
  glpkScreenOutput = job->screenOutput;
  glpkLines[0] = TerminalLine{};
  glpkLines[1] = TerminalLine{};
  glpkLineComplete = false;
  glp_term_hook(glpkTerminalHook, nullptr);
  glp_term_out(job->screenOutput ? GLP_ON : GLP_OFF);
  glp_mem_limit(memoryLimitMegabytes > 0 ? memoryLimitMegabytes : 1 << 20);  // 1 TiB
  glp_prob* lp = glp_create_prob();
  glp_set_obj_dir(lp, job->maximize ? GLP_MAX : GLP_MIN);
  glp_add_rows(lp, job->rows);
  glp_add_cols(lp, job->columns);
  for (int i = 0; i < job->rows; ++i) {
    glp_set_row_bnds(lp, i + 1, job->rowType[i], job->rowLower[i], job->rowUpper[i]);
  }
  for (int j = 0; j < job->columns; ++j) {
    glp_set_col_bnds(lp, j + 1, job->columnType[j], job->columnLower[j], job->columnUpper[j]);
    glp_set_obj_coef(lp, j + 1, job->objective[j]);
    if (job->columnInteger[j]) glp_set_col_kind(lp, j + 1, GLP_IV);
  }
  glp_set_obj_coef(lp, 0, job->objectiveConstant);
  if (job->terms > 0) glp_load_matrix(lp, job->terms, job->ia, job->ja, job->ar);

  int messages = job->screenOutput ? GLP_MSG_ON : GLP_MSG_OFF;
  job->simplexReturn = 0;
  job->simplexStatus = GLP_OPT;
  if (!job->presolve) {
    // Without the MIP presolver, branch and cut starts from an optimal LP relaxation.
    glp_smcp simplex;
    glp_init_smcp(&simplex);
    simplex.msg_lev = messages;
    glp_scale_prob(lp, GLP_SF_AUTO);
    job->simplexReturn = glp_simplex(lp, &simplex);
    job->simplexStatus = glp_get_status(lp);
  }
  job->intoptReturn = -1;
  job->mipStatus = GLP_UNDEF;
  if (job->simplexReturn == 0 && job->simplexStatus == GLP_OPT) {
    glp_iocp branchAndCut;
    glp_init_iocp(&branchAndCut);
    branchAndCut.msg_lev = messages;
    branchAndCut.presolve = job->presolve ? GLP_ON : GLP_OFF;
    branchAndCut.mir_cuts = GLP_ON;
    job->intoptReturn = glp_intopt(lp, &branchAndCut);
    job->mipStatus = glp_mip_status(lp);
    if (job->mipStatus == GLP_OPT || job->mipStatus == GLP_FEAS) {
      for (int j = 0; j < job->columns; ++j) job->values[j] = glp_mip_col_val(lp, j + 1);
    }
  }
  glp_delete_prob(lp);
}

// Runs one job; returns false when GLPK raised an error (its environment is then released,
// with every object in it, and set up afresh by the next call).
bool runGlpkJob(GlpkJob* job) {
  if (setjmp(glpkErrorJump) != 0) {
    glpkGuardActive = false;
    glp_free_env();
    return false;
  }
  glpkGuardActive = true;
  glp_error_hook(glpkErrorHook, nullptr);
  glpkBuildAndSolve(job);
  glpkGuardActive = false;
  glp_error_hook(nullptr, nullptr);
  glp_term_hook(nullptr, nullptr);
  return true;
}

std::string formatNumber(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

std::shared_ptr<SolveResult> noSolution(int mipoptStatus, std::string warning) {
  auto result = std::make_shared<SolveResult>();
  result->mipoptStatus = mipoptStatus;
  result->warning = std::move(warning);
  return result;
}

}  // namespace

void setSolverMemoryLimit(int megabytes) { memoryLimitMegabytes = megabytes > 0 ? megabytes : 0; }

std::string checkLpSolution(const LpModel& model, std::vector<double>& values, double& objective) {
  int columns = lpColumnCount(model);
  std::string failure;
  for (int j = 0; j < columns; ++j) {
    double& value = values[j];
    bool integer = model.kind[j] != 'C';
    if (integer) value = std::nearbyint(value);
    if (!std::isfinite(value)) {
      if (failure.empty()) failure = "'" + model.columnNames[j] + "' has no finite value";
      continue;
    }
    double lower = model.lower[j];
    double upper = model.upper[j];
    if (model.kind[j] == 'B') {
      lower = std::fmax(lower, 0.0);
      upper = std::fmin(upper, 1.0);
    }
    double slack = integer ? 1e-9 : 1e-6 * (1.0 + std::fabs(value));
    if (failure.empty() && (value < lower - slack || value > upper + slack)) {
      failure = "'" + model.columnNames[j] + "' = " + formatNumber(value) + " is outside its bounds";
    }
  }
  if (!failure.empty()) return failure;

  for (int r = 0; r < lpRowCount(model); ++r) {
    double activity = 0.0;
    double scale = std::fabs(model.rhs[r]);
    bool exact = model.rhs[r] == std::nearbyint(model.rhs[r]);
    for (int t = model.rowStart[r]; t < model.rowStart[r + 1]; ++t) {
      int j = model.termColumn[t];
      double coefficient = model.termValue[t];
      double term = coefficient * values[j];
      activity += term;
      scale = std::fmax(scale, std::fabs(term));
      exact = exact && model.kind[j] != 'C' && coefficient == std::nearbyint(coefficient);
    }
    // Integer data with integer values add up exactly below 2^53, where any violation is at
    // least 1; otherwise allow a relative error like the solver's own tolerance.
    double tolerance = (exact && scale < 9e15) ? 0.5 : 1e-6 * (1.0 + scale);
    double rhs = model.rhs[r];
    char sense = model.rowSense[r];
    bool holds = (sense == 'L') ? activity <= rhs + tolerance
               : (sense == 'G') ? activity >= rhs - tolerance
                                : std::fabs(activity - rhs) <= tolerance;
    if (!holds) {
      std::string row = "constraint " + std::to_string(r + 1);
      if (!model.rowNames[r].empty()) row += " '" + model.rowNames[r] + "'";
      const char* senseText = sense == 'L' ? "<=" : sense == 'G' ? ">=" : "=";
      return row + " is broken: left-hand side " + formatNumber(activity) + ", needs " +
             senseText + " " + formatNumber(rhs);
    }
  }

  objective = model.objectiveConstant;
  for (int j = 0; j < columns; ++j) objective += model.objective[j] * values[j];
  return "";
}

// One branch-and-cut run; `untrustworthy` tells whether GLPK's solution broke the check.
static std::shared_ptr<SolveResult> solveOnce(const LpModel& model, bool presolve, bool screenOutput,
                                       bool& untrustworthy) {
  untrustworthy = false;
  int rows = lpRowCount(model);
  int columns = lpColumnCount(model);

  // Column bounds as GLPK takes them: integer bounds rounded inwards, binaries within [0, 1].
  std::vector<int> columnType(columns + 1);
  std::vector<double> columnLower(columns + 1, 0.0);
  std::vector<double> columnUpper(columns + 1, 0.0);
  std::vector<char> columnInteger(columns + 1, 0);
  std::vector<double> objective(model.objective);
  objective.push_back(0.0);
  for (int j = 0; j < columns; ++j) {
    double lower = model.lower[j];
    double upper = model.upper[j];
    if (model.kind[j] != 'C') {
      if (model.kind[j] == 'B') {
        lower = std::fmax(lower, 0.0);
        upper = std::fmin(upper, 1.0);
      }
      if (std::isfinite(lower)) lower = std::ceil(lower - 1e-9);
      if (std::isfinite(upper)) upper = std::floor(upper + 1e-9);
      columnInteger[j] = 1;
    }
    if (lower > upper) return noSolution(0, "");  // no value fits: the model is infeasible
    bool hasLower = std::isfinite(lower);
    bool hasUpper = std::isfinite(upper);
    columnType[j] = hasLower && hasUpper ? (lower == upper ? GLP_FX : GLP_DB)
                    : hasLower           ? GLP_LO
                    : hasUpper           ? GLP_UP
                                         : GLP_FR;
    columnLower[j] = hasLower ? lower : 0.0;
    columnUpper[j] = hasUpper ? upper : 0.0;
  }
  // GLPK wants at least one row and one column: an unused free row and a column fixed at 0
  // change nothing.
  int glpkColumns = columns;
  if (glpkColumns == 0) {
    columnType[0] = GLP_FX;
    glpkColumns = 1;
  }
  int glpkRows = rows > 0 ? rows : 1;
  std::vector<int> rowType(glpkRows, GLP_FR);
  std::vector<double> rowLower(glpkRows, 0.0);
  std::vector<double> rowUpper(glpkRows, 0.0);
  for (int i = 0; i < rows; ++i) {
    double rhs = model.rhs[i];
    char sense = model.rowSense[i];
    rowType[i] = sense == 'L' ? GLP_UP : sense == 'G' ? GLP_LO : GLP_FX;
    rowLower[i] = sense == 'L' ? 0.0 : rhs;
    rowUpper[i] = sense == 'G' ? 0.0 : rhs;
  }
  // The matrix in GLPK's 1-based triplets; each row holds a column once, zeros left out.
  std::vector<int> ia(1, 0);
  std::vector<int> ja(1, 0);
  std::vector<double> ar(1, 0.0);
  ia.reserve(model.termColumn.size() + 1);
  ja.reserve(model.termColumn.size() + 1);
  ar.reserve(model.termColumn.size() + 1);
  for (int i = 0; i < rows; ++i) {
    for (int t = model.rowStart[i]; t < model.rowStart[i + 1]; ++t) {
      if (model.termValue[t] == 0.0) continue;
      ia.push_back(i + 1);
      ja.push_back(model.termColumn[t] + 1);
      ar.push_back(model.termValue[t]);
    }
  }
  std::vector<double> values(glpkColumns, 0.0);

  GlpkJob job{};
  job.rows = glpkRows;
  job.columns = glpkColumns;
  job.rowType = rowType.data();
  job.rowLower = rowLower.data();
  job.rowUpper = rowUpper.data();
  job.columnType = columnType.data();
  job.columnLower = columnLower.data();
  job.columnUpper = columnUpper.data();
  job.columnInteger = columnInteger.data();
  job.objective = objective.data();
  job.objectiveConstant = model.objectiveConstant;
  job.maximize = model.maximize;
  job.terms = static_cast<int>(ia.size()) - 1;
  job.ia = ia.data();
  job.ja = ja.data();
  job.ar = ar.data();
  job.presolve = presolve;
  job.screenOutput = screenOutput;
  job.values = values.data();

  if (!runGlpkJob(&job)) {
    const TerminalLine& message = glpkLines[0].length > 0 ? glpkLines[0] : glpkLines[1];
    return noSolution(1, std::string("the MILP solver stopped on an internal error (") +
                             message.text + ")");
  }
  if (job.simplexReturn != 0) {
    return noSolution(1, "the LP relaxation could not be solved (GLPK code " +
                             std::to_string(job.simplexReturn) + ")");
  }
  if (job.simplexStatus == GLP_NOFEAS || job.simplexStatus == GLP_UNBND) return noSolution(0, "");
  if (job.simplexStatus != GLP_OPT) {
    return noSolution(1, "the LP relaxation ended without an optimum (GLPK status " +
                             std::to_string(job.simplexStatus) + ")");
  }
  // No primal or no dual feasible relaxation: the solve ran and the model has no optimum.
  if (job.intoptReturn == GLP_ENOPFS || job.intoptReturn == GLP_ENODFS) return noSolution(0, "");
  if (job.intoptReturn != 0) {
    return noSolution(1, "the MILP solver could not run (GLPK code " +
                             std::to_string(job.intoptReturn) + ")");
  }
  if (job.mipStatus != GLP_OPT) return noSolution(0, "");

  double objectiveValue = 0.0;
  std::string failure = checkLpSolution(model, values, objectiveValue);
  if (!failure.empty()) {
    untrustworthy = true;
    return noSolution(0, "the solver's solution is not trustworthy: " + failure);
  }
  auto result = std::make_shared<SolveResult>();
  result->mipoptStatus = 0;
  result->hasSolution = true;
  result->objective = objectiveValue;
  result->columnCount = columns;
  for (int j = 0; j < columns; ++j) {
    if (values[j] != 0.0) {
      result->nonzeroColumns.push_back(j);
      result->nonzeroValues.push_back(values[j]);
    }
  }
  result->nonzeroColumns.shrink_to_fit();
  result->nonzeroValues.shrink_to_fit();
  return result;
}

std::shared_ptr<SolveResult> solveLpModel(const LpModel& model, bool presolve, bool screenOutput) {
  bool untrustworthy = false;
  std::shared_ptr<SolveResult> result = solveOnce(model, presolve, screenOutput, untrustworthy);
  if (!untrustworthy) return result;
  // GLPK takes a binary within its integrality tolerance of 0 or 1 as integral, and a big-M
  // row then lets the solution through with its other columns off by up to M times that
  // tolerance. The other presolve setting takes a different path through branch and cut; its
  // answer is used only when it too passes the check.
  bool againUntrustworthy = false;
  std::shared_ptr<SolveResult> again = solveOnce(model, !presolve, screenOutput, againUntrustworthy);
  return again->hasSolution ? again : result;
}
