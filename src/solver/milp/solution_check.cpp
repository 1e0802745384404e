/*
 * Judges a candidate solution against its model in two passes, columns first and then rows, and
 * words the first violation as text. The column pass also rewrites the caller's values, so the row
 * sums and the objective are computed from rounded integers and not from the solver's raw output.
 * Rows are looked at only when every column passed.
 */
#include "solver/milp/solution_check.h"

#include <cmath>
#include <cstdio>

namespace {

// The solution check takes an integer column this close to an integer as that integer: GLPK's
// own integrality tolerance, so that whatever branch and cut takes as integral is rounded.
constexpr double kIntegralityTolerance = 1e-5;

// Seventeen significant digits tell any two doubles apart, so a value just off its limit does not
// print as the limit itself.
std::string formatNumber(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

}  // namespace

namespace milp_detail {

double objectiveOf(const LpModel& model, const std::vector<double>& values) {
  double objective = model.objectiveConstant;
  for (int j = 0; j < lpColumnCount(model); ++j) objective += model.objective[j] * values[j];
  return objective;
}

}  // namespace milp_detail

using milp_detail::objectiveOf;

std::string checkLpSolution(const LpModel& model, std::vector<double>& values, double& objective) {
  int columns = lpColumnCount(model);
  std::string failure;
  for (int j = 0; j < columns; ++j) {
    double& value = values[j];
    bool integer = model.kind[j] != 'C';
    if (!std::isfinite(value)) {
      // Only the first failure is kept, but the loop goes on so that later integer columns are
      // still rounded; repairSolution starts from these values after a refusal.
      if (failure.empty()) failure = "'" + model.columnNames[j] + "' has no finite value";
      continue;
    }
    if (integer) {
      double rounded = std::nearbyint(value);
      if (failure.empty() && std::fabs(value - rounded) > kIntegralityTolerance) {
        failure = "'" + model.columnNames[j] + "' = " + formatNumber(value) + " is not an integer";
      }
      value = rounded;
    }
    double lower = model.lower[j];
    double upper = model.upper[j];
    if (model.kind[j] == 'B') {
      lower = std::fmax(lower, 0.0);
      upper = std::fmin(upper, 1.0);
    }
    // An integer is already whole here, so its slack only absorbs noise in the bound; a continuous
    // value of 1000 may overstep by about 0.001.
    double slack = integer ? 1e-9 : 1e-6 * (1.0 + std::fabs(value));
    if (failure.empty() && (value < lower - slack || value > upper + slack)) {
      failure =
          "'" + model.columnNames[j] + "' = " + formatNumber(value) + " is outside its bounds";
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
      // The largest single term sets the scale, because big terms can cancel: 1e6 - 1e6 sums to 0,
      // yet inexact data then gets a tolerance of about 1.
      scale = std::fmax(scale, std::fabs(term));
      exact = exact && model.kind[j] != 'C' && coefficient == std::nearbyint(coefficient);
    }
    // Integer data with integer values add up exactly below 2^53, where any violation is at
    // least 1; otherwise allow a relative error like the solver's own tolerance.
    double tolerance = (exact && scale < 9e15) ? 0.5 : 1e-6 * (1.0 + scale);
    double rhs = model.rhs[r];
    char sense = model.rowSense[r];
    // Any sense other than 'L' or 'G' is held as an equality.
    bool holds = (sense == 'L')   ? activity <= rhs + tolerance
                 : (sense == 'G') ? activity >= rhs - tolerance
                                  : std::fabs(activity - rhs) <= tolerance;
    if (!holds) {
      std::string row = "constraint " + std::to_string(r + 1);
      if (!model.rowNames[r].empty()) row += " '" + model.rowNames[r] + "'";
      const char* senseText = sense == 'L' ? "<=" : sense == 'G' ? ">=" : "=";
      return row + " is broken: left-hand side " + formatNumber(activity) + ", needs " + senseText +
             " " + formatNumber(rhs);
    }
  }

  objective = objectiveOf(model, values);
  return "";
}
