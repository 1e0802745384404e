#include "solver/presolve/presolve_work.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace presolve_detail {

namespace {

constexpr int kMaxEliminationRows = 4;  // rows of a column that elimination may combine

// The live terms of a column.
std::vector<int> liveTermsOf(const Work& w, int column) {
  std::vector<int> terms;
  for (int c = w.columnStart[column]; c < w.columnStart[column + 1]; ++c) {
    if (w.termAlive[w.columnTerm[c]]) terms.push_back(w.columnTerm[c]);
  }
  return terms;
}

// A row as  coefficient * x + sum of terms <= rhs  (sign-normalised), x being `column`.
PostsolveRow normalisedRow(const Work& w, int row, int column, double sign) {
  PostsolveRow out;
  out.rhs = sign * (sign > 0 ? w.rowHigh[row] : w.rowLow[row]);
  for (int t = w.rowStart[row]; t < w.rowStart[row + 1]; ++t) {
    if (!w.termAlive[t]) continue;
    double value = sign * w.termValue[t];
    if (w.termColumn[t] == column) {
      out.coefficient = value;
    } else {
      out.columns.push_back(w.termColumn[t]);
      out.values.push_back(value);
    }
  }
  return out;
}

// Whether the row's other terms divided by the column's coefficient, and its right-hand side,
// give integer values at every integer point: then so does the column's value.
bool keepsIntegrality(const Work& w, const PostsolveRow& row) {
  double scale = std::fabs(row.coefficient);
  if (!isIntegral(row.rhs / scale)) return false;
  for (size_t n = 0; n < row.columns.size(); ++n) {
    if (!w.integer[row.columns[n]] || !isIntegral(row.values[n] / scale)) return false;
  }
  return true;
}

// Free column singleton (Andersen and Andersen 1995, "implied free column singleton"): a
// column in one equation whose bounds that equation already implies is the equation's
// solved form; column and equation leave the model, the column's cost moves to the other
// columns of the equation, and its value is computed from them when the solution is mapped
// back.
bool substituteFreeColumnSingleton(Work& w, int column, int term) {
  int row = w.termRow[term];
  if (!std::isfinite(w.rowHigh[row]) || w.rowLow[row] != w.rowHigh[row]) return false;
  PostsolveRow equation = normalisedRow(w, row, column, 1.0);
  double a = equation.coefficient;
  if (w.integer[column] && !keepsIntegrality(w, equation)) return false;
  // The range of the other terms, and so of the column.
  double minRest = 0.0, maxRest = 0.0, magnitude = std::fabs(equation.rhs);
  bool exact = w.integerCoefficients[row] && isIntegral(equation.rhs);
  for (size_t n = 0; n < equation.columns.size(); ++n) {
    int k = equation.columns[n];
    double value = equation.values[n];
    double low = value > 0 ? w.lower[k] : w.upper[k];
    double high = value > 0 ? w.upper[k] : w.lower[k];
    minRest += value * low;  // infinite stays infinite
    maxRest += value * high;
    exact = exact && integralOrInfinite(low) && integralOrInfinite(high);
    if (std::isfinite(low)) magnitude += std::fabs(value * low);
    if (std::isfinite(high)) magnitude += std::fabs(value * high);
  }
  if (std::isnan(minRest) || std::isnan(maxRest)) return false;
  exact = exact && integralOrInfinite(w.lower[column]) && integralOrInfinite(w.upper[column]) &&
          magnitude < kExactLimit && std::fabs(a) == 1.0;
  double impliedLow = (a > 0 ? equation.rhs - maxRest : equation.rhs - minRest) / a;
  double impliedHigh = (a > 0 ? equation.rhs - minRest : equation.rhs - maxRest) / a;
  double tolerance = exact ? 0.0 : kRedundancyTolerance * (1.0 + magnitude);
  if (impliedLow < w.lower[column] - tolerance) return false;
  if (impliedHigh > w.upper[column] + tolerance) return false;
  PostsolveStep step;
  step.column = column;
  step.substituted = true;
  if (w.mayCarryCost[column]) {
    for (int k : equation.columns) w.mayCarryCost[k] = 1;
  }
  step.rows.push_back(std::move(equation));
  w.steps.push_back(std::move(step));
  w.removed[column] = 1;
  dropRow(w, row);
  ++w.counts.freeColumnSingletons;
  return true;
}

// Whether  sum of terms <= rhs  holds for every point within the bounds. The terms may name a
// column twice; the coefficients are summed first.
bool impliedByBounds(const Work& w, std::vector<std::pair<int, double>> terms, double rhs,
                     bool exact) {
  std::sort(terms.begin(), terms.end());
  double maxActivity = 0.0;
  double magnitude = std::fabs(rhs);
  for (size_t n = 0; n < terms.size();) {
    int k = terms[n].first;
    double value = 0.0;
    for (; n < terms.size() && terms[n].first == k; ++n) value += terms[n].second;
    if (value == 0.0) continue;
    double bound = value > 0 ? w.upper[k] : w.lower[k];
    if (!std::isfinite(bound)) return false;
    exact = exact && isIntegral(bound) && isIntegral(value);
    maxActivity += value * bound;
    magnitude += std::fabs(value * bound);
  }
  double tolerance =
      exact && magnitude < kExactLimit ? 0.0 : kRedundancyTolerance * (1.0 + magnitude);
  return maxActivity <= rhs + tolerance;
}

void addScaled(std::vector<std::pair<int, double>>& terms, const PostsolveRow& row, double scale) {
  for (size_t n = 0; n < row.columns.size(); ++n)
    terms.emplace_back(row.columns[n], row.values[n] * scale);
}

// Elimination of a costless column (Fourier-Motzkin elimination, as in the dominated- and
// free-column reductions of Achterberg et al. 2020): a column without cost whose rows are all
// inequalities bounds its value from below and above by expressions in the other columns. If
// every lower expression stays below every upper one whatever the other columns do within
// their bounds, a value always exists: the column and its rows leave the model, and the value
// is chosen from the other columns when the solution is mapped back. An integer column needs
// integer bounding expressions (then an integer lies between them).
bool eliminateCostlessColumn(Work& w, int column, const std::vector<int>& terms) {
  std::vector<PostsolveRow> rows;
  bool exact = true;
  for (int t : terms) {
    int row = w.termRow[t];
    bool upperSide = std::isfinite(w.rowHigh[row]);
    if (upperSide == std::isfinite(w.rowLow[row])) return false;  // equations and ranges stay
    rows.push_back(normalisedRow(w, row, column, upperSide ? 1.0 : -1.0));
    if (w.integer[column] && !keepsIntegrality(w, rows.back())) return false;
    exact = exact && w.integerCoefficients[row] && isIntegral(rows.back().rhs) &&
            std::fabs(rows.back().coefficient) == 1.0;
  }
  double lower = w.lower[column];
  double upper = w.upper[column];
  // Each pair of a lower and an upper bound on the column, as an inequality in the others.
  for (const PostsolveRow& low : rows) {
    if (low.coefficient > 0) continue;
    double a = -low.coefficient;  // x >= (terms - rhs) / a
    if (std::isfinite(upper)) {
      std::vector<std::pair<int, double>> combined;
      addScaled(combined, low, 1.0 / a);
      if (!impliedByBounds(w, combined, upper + low.rhs / a, exact)) return false;
    }
    for (const PostsolveRow& high : rows) {
      if (high.coefficient < 0) continue;
      double b = high.coefficient;  // x <= (rhs - terms) / b
      std::vector<std::pair<int, double>> combined;
      addScaled(combined, low, 1.0 / a);
      addScaled(combined, high, 1.0 / b);
      if (!impliedByBounds(w, combined, low.rhs / a + high.rhs / b, exact)) return false;
    }
  }
  if (std::isfinite(lower)) {
    for (const PostsolveRow& high : rows) {
      if (high.coefficient < 0) continue;
      double b = high.coefficient;
      std::vector<std::pair<int, double>> combined;
      addScaled(combined, high, 1.0 / b);
      if (!impliedByBounds(w, combined, high.rhs / b - lower, exact)) return false;
    }
  }
  PostsolveStep step;
  step.column = column;
  step.rows = std::move(rows);
  w.steps.push_back(std::move(step));
  w.removed[column] = 1;
  for (int t : terms) dropRow(w, w.termRow[t]);
  ++w.counts.costlessColumnsEliminated;
  return true;
}

}  // namespace

bool reduceColumns(Work& w) {
  bool changed = false;
  for (int j = 0; j < w.columns; ++j) {
    if (w.removed[j]) continue;
    std::vector<int> terms = liveTermsOf(w, j);
    if (terms.empty()) continue;
    if (terms.size() == 1 && substituteFreeColumnSingleton(w, j, terms[0])) {
      changed = true;
    } else if (!w.mayCarryCost[j] && static_cast<int>(terms.size()) <= kMaxEliminationRows &&
               eliminateCostlessColumn(w, j, terms)) {
      changed = true;
    }
  }
  return changed;
}

}  // namespace presolve_detail
