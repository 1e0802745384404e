#include "solver/presolve/presolve.h"

#include <cmath>
#include <vector>

#include "solver/presolve/presolve_work.h"

using presolve_detail::kIntegralityTolerance;

namespace {

// The value of an empty column for objective coefficient `cost` (minimised): its best bound,
// or the value nearest 0 when the objective does not care. Infinite when unbounded.
double emptyColumnValue(double cost, double lower, double upper) {
  if (cost > 0) return lower;
  if (cost < 0) return upper;
  return std::fmin(std::fmax(0.0, lower), upper);
}

// The objective on the original columns after the substitutions moved costs: `fit` tells
// whether it is covered (no cost on an eliminated column).
std::vector<double> movedObjective(const PresolvedModel& presolved,
                                   const std::vector<double>& objective, bool maximize,
                                   bool& covered) {
  double sign = maximize ? -1.0 : 1.0;
  std::vector<double> cost(objective.size());
  for (size_t j = 0; j < cost.size(); ++j) cost[j] = sign * objective[j];
  covered = true;
  for (const PostsolveStep& step : presolved.steps) {
    double moved = cost[static_cast<size_t>(step.column)];
    if (moved == 0.0) continue;
    if (!step.substituted) {
      covered = false;
      continue;
    }
    // x = (rhs - sum of terms) / coefficient
    const PostsolveRow& equation = step.rows[0];
    for (size_t n = 0; n < equation.columns.size(); ++n) {
      cost[static_cast<size_t>(equation.columns[n])] -=
          moved * equation.values[n] / equation.coefficient;
    }
    cost[static_cast<size_t>(step.column)] = 0.0;
  }
  return cost;
}

}  // namespace

ObjectiveFit reducedObjective(const PresolvedModel& presolved, const std::vector<double>& objective,
                              bool maximize, std::vector<double>& reduced) {
  bool covered = true;
  std::vector<double> cost = movedObjective(presolved, objective, maximize, covered);
  if (!covered) return ObjectiveFit::notCovered;
  reduced.resize(presolved.originalColumn.size());
  for (size_t r = 0; r < reduced.size(); ++r) {
    reduced[r] = cost[static_cast<size_t>(presolved.originalColumn[r])];
  }
  for (int j : presolved.emptyColumns) {
    double value =
        emptyColumnValue(cost[static_cast<size_t>(j)], presolved.lower[j], presolved.upper[j]);
    if (!std::isfinite(value)) return ObjectiveFit::unbounded;
  }
  return ObjectiveFit::fits;
}

void postsolveValues(const PresolvedModel& presolved, const std::vector<double>& objective,
                     bool maximize, const double* reducedValues, std::vector<double>& values) {
  bool covered = true;
  std::vector<double> cost = movedObjective(presolved, objective, maximize, covered);
  values = presolved.fixedValue;
  for (size_t r = 0; r < presolved.originalColumn.size(); ++r) {
    values[static_cast<size_t>(presolved.originalColumn[r])] = reducedValues[r];
  }
  for (int j : presolved.emptyColumns) {
    values[static_cast<size_t>(j)] =
        emptyColumnValue(cost[static_cast<size_t>(j)], presolved.lower[j], presolved.upper[j]);
  }
  // In reverse: a step's rows name only columns that were still in the model when it was taken.
  for (auto step = presolved.steps.rbegin(); step != presolved.steps.rend(); ++step) {
    size_t j = static_cast<size_t>(step->column);
    bool integer = presolved.integer[j];
    double low = presolved.lower[j];
    double high = presolved.upper[j];
    for (const PostsolveRow& row : step->rows) {
      double rest = 0.0;
      for (size_t n = 0; n < row.columns.size(); ++n) {
        rest += row.values[n] * values[static_cast<size_t>(row.columns[n])];
      }
      double bound = (row.rhs - rest) / row.coefficient;
      if (step->substituted) {
        low = high = bound;
      } else if (row.coefficient > 0) {
        high = std::fmin(high, bound);
      } else {
        low = std::fmax(low, bound);
      }
    }
    if (integer) {
      low = std::ceil(low - kIntegralityTolerance);
      high = std::floor(high + kIntegralityTolerance);
    }
    double value = std::fmin(std::fmax(0.0, low), high);
    if (high < low) value = low;  // cannot happen for a valid step; the check will say
    if (step->substituted && integer) value = std::nearbyint((low + high) / 2.0);
    values[j] = value;
  }
}
