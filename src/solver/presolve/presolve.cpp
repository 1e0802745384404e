#include "solver/presolve/presolve.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

// The reductions are the classic ones of MIP presolve (Brearley, Mitra and Williams 1975;
// Savelsbergh 1994; Andersen and Andersen 1995; Achterberg, Bixby, Gu, Rothberg and Weninger,
// "Presolve reductions in mixed integer programming", 2020). Each is one function below.
//
// Exactness: a row whose coefficients, right-hand side and column bounds are integers has
// exact sums in double arithmetic while they stay below 2^52; every step on it is then exact
// and needs no tolerance (if its columns are all integer, its activities are integers too).
// Other rows are handled with tolerances that only ever keep more points than the exact
// reduction would (bounds are relaxed outwards, rows are declared infeasible only when no
// point could pass the solution check), so no reduction can cut off a solution that the check
// would accept.

namespace {

constexpr double kIntegralityTolerance = 1e-6;  // a derived integer bound this near an integer
constexpr double kFeasibilityTolerance = 1e-6;  // as the solution check, relative to magnitude
constexpr double kRedundancyTolerance = 1e-9;   // relative slack allowed when dropping a side
constexpr double kRelaxation = 1e-9;            // relative outward margin of derived bounds
constexpr double kMinContinuousStep = 1e-3;     // least relative gain of a continuous bound
constexpr double kLargestBound = 1e15;          // derived bounds beyond this are not used
constexpr double kExactLimit = 4503599627370496.0;  // 2^52
constexpr int kMaxVisitsPerRow = 50;  // a row is looked at no more often than this
constexpr int kMaxEliminationRows = 4;    // rows of a column that elimination may combine
constexpr int kMaxColumnPasses = 10;

bool isIntegral(double value) { return std::isfinite(value) && value == std::nearbyint(value); }

// Smallest and largest value of a row's left-hand side over the column bounds; the infinite
// contributions are counted rather than summed.
struct Activity {
  double min = 0.0;  // sum of the finite smallest contributions
  double max = 0.0;
  int minInfinite = 0;
  int maxInfinite = 0;
  double magnitude = 0.0;  // size of the numbers summed, for tolerances
  bool exact = false;      // integer coefficients, sides and bounds: the sums are exact
  bool integral = false;   // exact, and integer columns only: activities are integers
};

struct Work {
  explicit Work(const LpModel& m) : model(m) {}

  const LpModel& model;
  int rows = 0;
  int columns = 0;
  bool infeasible = false;
  PresolveCounts counts;

  // Columns.
  std::vector<double> lower;
  std::vector<double> upper;
  std::vector<char> integer;
  std::vector<char> removed;  // taken out of every row: fixed, substituted or eliminated
  std::vector<double> fixedValue;
  std::vector<char> mayCarryCost;
  std::vector<PostsolveStep> steps;

  // Rows: rowLow <= sum of the live terms <= rowHigh, an absent side infinite.
  std::vector<double> rowLow;
  std::vector<double> rowHigh;
  std::vector<double> substituted;  // size of the terms moved to the right-hand side
  std::vector<char> rowAlive;
  std::vector<char> rowIntegral;  // integer coefficients, right-hand side and columns
  std::vector<char> integerCoefficients;
  std::vector<int> liveTerms;
  std::vector<int> visits;
  std::vector<int> termColumn;  // the model's terms without zero coefficients, by row
  std::vector<double> termValue;
  std::vector<int> rowStart;
  std::vector<char> termAlive;

  // Column-wise: the terms of each column.
  std::vector<int> columnStart;
  std::vector<int> columnTerm;
  std::vector<int> termRow;

  std::vector<int> queue;
  std::vector<char> queued;

  void enqueue(int row) {
    if (rowAlive[row] && !queued[row] && visits[row] < kMaxVisitsPerRow) {
      queued[row] = 1;
      queue.push_back(row);
    }
  }
  void enqueueRowsOf(int column) {
    for (int c = columnStart[column]; c < columnStart[column + 1]; ++c) {
      int t = columnTerm[c];
      if (termAlive[t]) enqueue(termRow[t]);
    }
  }
};

// Reads the model into the work arrays: integer bounds rounded inwards, binaries within
// [0, 1], and terms with a coefficient of 0 left out (they constrain nothing).
void loadModel(Work& w) {
  const LpModel& m = w.model;
  w.rows = lpRowCount(m);
  w.columns = lpColumnCount(m);
  w.lower = m.lower;
  w.upper = m.upper;
  w.integer.assign(w.columns, 0);
  w.removed.assign(w.columns, 0);
  w.fixedValue.assign(w.columns, 0.0);
  w.mayCarryCost.assign(w.columns, 0);
  for (int j = 0; j < w.columns; ++j) w.mayCarryCost[j] = m.objective[j] != 0.0;
  for (int j = 0; j < w.columns; ++j) {
    if (m.kind[j] == 'C') continue;
    w.integer[j] = 1;
    if (m.kind[j] == 'B') {
      w.lower[j] = std::fmax(w.lower[j], 0.0);
      w.upper[j] = std::fmin(w.upper[j], 1.0);
    }
    if (std::isfinite(w.lower[j])) w.lower[j] = std::ceil(w.lower[j] - 1e-9);
    if (std::isfinite(w.upper[j])) w.upper[j] = std::floor(w.upper[j] + 1e-9);
  }
  for (int j = 0; j < w.columns; ++j) {
    if (w.lower[j] > w.upper[j]) w.infeasible = true;
  }

  w.rowLow.assign(w.rows, -HUGE_VAL);
  w.rowHigh.assign(w.rows, HUGE_VAL);
  w.substituted.assign(w.rows, 0.0);
  w.rowAlive.assign(w.rows, 1);
  w.rowIntegral.assign(w.rows, 1);
  w.integerCoefficients.assign(w.rows, 1);
  w.liveTerms.assign(w.rows, 0);
  w.visits.assign(w.rows, 0);
  w.queued.assign(w.rows, 0);
  w.rowStart.assign(1, 0);
  w.termColumn.reserve(m.termColumn.size());
  w.termValue.reserve(m.termValue.size());
  w.termRow.reserve(m.termColumn.size());
  for (int r = 0; r < w.rows; ++r) {
    double rhs = m.rhs[r];
    if (m.rowSense[r] != 'G') w.rowHigh[r] = rhs;
    if (m.rowSense[r] != 'L') w.rowLow[r] = rhs;
    bool integral = isIntegral(rhs);
    bool integerCoefficients = true;
    for (int t = m.rowStart[r]; t < m.rowStart[r + 1]; ++t) {
      double value = m.termValue[t];
      int j = m.termColumn[t];
      if (value == 0.0) {
        ++w.counts.zeroTermsDropped;
        continue;
      }
      integral = integral && isIntegral(value) && w.integer[j];
      integerCoefficients = integerCoefficients && isIntegral(value);
      w.termColumn.push_back(j);
      w.termValue.push_back(value);
      w.termRow.push_back(r);
    }
    w.rowStart.push_back(static_cast<int>(w.termColumn.size()));
    w.liveTerms[r] = w.rowStart[r + 1] - w.rowStart[r];
    w.rowIntegral[r] = integral;
    w.integerCoefficients[r] = integerCoefficients;
  }
  w.termAlive.assign(w.termColumn.size(), 1);

  w.columnStart.assign(w.columns + 1, 0);
  for (int j : w.termColumn) ++w.columnStart[j + 1];
  for (int j = 0; j < w.columns; ++j) w.columnStart[j + 1] += w.columnStart[j];
  w.columnTerm.assign(w.termColumn.size(), 0);
  std::vector<int> next(w.columnStart.begin(), w.columnStart.end() - 1);
  for (int t = 0; t < static_cast<int>(w.termColumn.size()); ++t) {
    w.columnTerm[next[w.termColumn[t]]++] = t;
  }
}

bool integralOrInfinite(double value) { return std::isinf(value) || value == std::nearbyint(value); }

// The bounds of a term's column that give the term its smallest and its largest value.
void termExtremes(const Work& w, int term, double& low, double& high) {
  int j = w.termColumn[term];
  bool positive = w.termValue[term] > 0;
  low = positive ? w.lower[j] : w.upper[j];
  high = positive ? w.upper[j] : w.lower[j];
}

Activity rowActivity(const Work& w, int row) {
  Activity a;
  bool integerBounds = integralOrInfinite(w.rowLow[row]) && integralOrInfinite(w.rowHigh[row]);
  for (int t = w.rowStart[row]; t < w.rowStart[row + 1]; ++t) {
    if (!w.termAlive[t]) continue;
    double value = w.termValue[t];
    double low, high;
    termExtremes(w, t, low, high);
    integerBounds = integerBounds && integralOrInfinite(low) && integralOrInfinite(high);
    if (std::isfinite(low)) {
      a.min += value * low;
      a.magnitude += std::fabs(value * low);
    } else {
      ++a.minInfinite;
    }
    if (std::isfinite(high)) {
      a.max += value * high;
      a.magnitude += std::fabs(value * high);
    } else {
      ++a.maxInfinite;
    }
  }
  if (std::isfinite(w.rowLow[row])) a.magnitude += std::fabs(w.rowLow[row]);
  if (std::isfinite(w.rowHigh[row])) a.magnitude += std::fabs(w.rowHigh[row]);
  a.magnitude += w.substituted[row];
  a.exact = w.integerCoefficients[row] && integerBounds && a.magnitude < kExactLimit;
  a.integral = a.exact && w.rowIntegral[row];
  return a;
}

void dropRow(Work& w, int row) {
  w.rowAlive[row] = 0;
  for (int t = w.rowStart[row]; t < w.rowStart[row + 1]; ++t) w.termAlive[t] = 0;
  w.liveTerms[row] = 0;
}

// Removal of a fixed column: its value moves to the right-hand sides of its rows (and is
// restored when the solution is handed out).
void removeFixedColumn(Work& w, int column) {
  double value = w.lower[column];
  w.removed[column] = 1;
  w.fixedValue[column] = value;
  ++w.counts.fixedColumnsRemoved;
  for (int c = w.columnStart[column]; c < w.columnStart[column + 1]; ++c) {
    int t = w.columnTerm[c];
    if (!w.termAlive[t]) continue;
    int row = w.termRow[t];
    double shift = w.termValue[t] * value;
    w.rowLow[row] -= shift;  // an infinite side stays infinite
    w.rowHigh[row] -= shift;
    w.substituted[row] += std::fabs(shift);
    w.termAlive[t] = 0;
    --w.liveTerms[row];
    w.enqueue(row);
  }
}

// Sets a column's lower bound to `value` when that is tighter. `strict`: even a small gain
// counts (the bound replaces a row). Returns false when the bound crosses the upper one by
// more than the tolerances allow, i.e. the model is infeasible.
bool raiseLowerBound(Work& w, int column, double value, bool strict) {
  if (std::isnan(value) || value == -HUGE_VAL || std::fabs(value) > kLargestBound) return true;
  if (w.integer[column]) value = std::ceil(value - kIntegralityTolerance);
  double lower = w.lower[column];
  double upper = w.upper[column];
  if (value <= lower) return true;
  if (!w.integer[column] && !strict && std::isfinite(lower) &&
      value - lower <= kMinContinuousStep * std::fmax(1.0, std::fabs(lower))) {
    return true;
  }
  if (value > upper) {
    if (w.integer[column]) return false;
    if (value > upper + kFeasibilityTolerance * (1.0 + std::fabs(upper))) return false;
    value = upper;  // within the tolerance: the column sits at its upper bound
  }
  w.lower[column] = value;
  ++w.counts.boundsTightened;
  w.enqueueRowsOf(column);
  if (w.lower[column] == w.upper[column]) removeFixedColumn(w, column);
  return true;
}

bool lowerUpperBound(Work& w, int column, double value, bool strict) {
  if (std::isnan(value) || value == HUGE_VAL || std::fabs(value) > kLargestBound) return true;
  if (w.integer[column]) value = std::floor(value + kIntegralityTolerance);
  double lower = w.lower[column];
  double upper = w.upper[column];
  if (value >= upper) return true;
  if (!w.integer[column] && !strict && std::isfinite(upper) &&
      upper - value <= kMinContinuousStep * std::fmax(1.0, std::fabs(upper))) {
    return true;
  }
  if (value < lower) {
    if (w.integer[column]) return false;
    if (value < lower - kFeasibilityTolerance * (1.0 + std::fabs(lower))) return false;
    value = lower;
  }
  w.upper[column] = value;
  ++w.counts.boundsTightened;
  w.enqueueRowsOf(column);
  if (w.lower[column] == w.upper[column]) removeFixedColumn(w, column);
  return true;
}

// Empty row: with no terms left, the row holds or the model is infeasible.
bool removeEmptyRow(Work& w, int row) {
  double tolerance = w.rowIntegral[row] && w.substituted[row] < kExactLimit
                         ? 0.5
                         : kFeasibilityTolerance * (1.0 + w.substituted[row]);
  if (w.rowLow[row] > tolerance || w.rowHigh[row] < -tolerance) return false;
  dropRow(w, row);
  ++w.counts.redundantRowsDropped;
  return true;
}

// Singleton row: a row on one column is a bound on it.
bool singletonRowToBound(Work& w, int row) {
  int t = w.rowStart[row];
  while (!w.termAlive[t]) ++t;
  int column = w.termColumn[t];
  double value = w.termValue[t];
  double low = w.rowLow[row] / value;
  double high = w.rowHigh[row] / value;
  if (value < 0) std::swap(low, high);
  // A quotient that is not exact is moved outwards by one unit in the last place.
  double lowSide = value > 0 ? w.rowLow[row] : w.rowHigh[row];
  double highSide = value > 0 ? w.rowHigh[row] : w.rowLow[row];
  if (std::isfinite(low) && std::fma(low, value, -lowSide) != 0.0) low = std::nextafter(low, -HUGE_VAL);
  if (std::isfinite(high) && std::fma(high, value, -highSide) != 0.0) high = std::nextafter(high, HUGE_VAL);
  dropRow(w, row);
  ++w.counts.singletonRowsToBounds;
  if (!raiseLowerBound(w, column, low, true)) return false;
  if (!w.removed[column] && !lowerUpperBound(w, column, high, true)) return false;
  return true;
}

// Infeasibility detection: a side that no point within the bounds can reach.
bool rowCanHold(const Work& w, int row, const Activity& a) {
  double tolerance = a.integral ? 0.5 : kFeasibilityTolerance * (1.0 + a.magnitude);
  if (a.minInfinite == 0 && a.min > w.rowHigh[row] + tolerance) return false;
  if (a.maxInfinite == 0 && a.max < w.rowLow[row] - tolerance) return false;
  return true;
}

// Redundant sides and rows: a side that every point within the bounds satisfies can never
// bind and is dropped; a row without sides is dropped.
bool dropRedundantSides(Work& w, int row, const Activity& a) {
  double slack = a.exact ? 0.0 : kRedundancyTolerance * (1.0 + a.magnitude);
  if (std::isfinite(w.rowHigh[row]) && a.maxInfinite == 0 && a.max <= w.rowHigh[row] + slack) {
    w.rowHigh[row] = HUGE_VAL;
  }
  if (std::isfinite(w.rowLow[row]) && a.minInfinite == 0 && a.min >= w.rowLow[row] - slack) {
    w.rowLow[row] = -HUGE_VAL;
  }
  if (std::isfinite(w.rowLow[row]) || std::isfinite(w.rowHigh[row])) return false;
  dropRow(w, row);
  ++w.counts.redundantRowsDropped;
  return true;
}

// Whether `quotient` is exactly numerator / divisor, the numerator being an exact sum.
bool exactQuotient(const Activity& a, double numerator, double divisor, double quotient) {
  return a.exact && std::fma(quotient, divisor, -numerator) == 0.0;
}

// Activity-based bound tightening (domain propagation): each side of the row, with the
// extreme activity of the other terms, bounds every column of the row.
bool tightenBoundsFromRow(Work& w, int row, const Activity& a) {
  double relax = kRelaxation * (1.0 + a.magnitude);
  for (int t = w.rowStart[row]; t < w.rowStart[row + 1]; ++t) {
    if (!w.termAlive[t]) continue;
    int j = w.termColumn[t];
    double value = w.termValue[t];
    double low, high;
    termExtremes(w, t, low, high);
    // The extreme activities of the other terms, when finite.
    double minRest = NAN;
    if (a.minInfinite == 0) {
      minRest = a.min - value * low;
    } else if (a.minInfinite == 1 && !std::isfinite(low)) {
      minRest = a.min;
    }
    double maxRest = NAN;
    if (a.maxInfinite == 0) {
      maxRest = a.max - value * high;
    } else if (a.maxInfinite == 1 && !std::isfinite(high)) {
      maxRest = a.max;
    }
    if (std::isfinite(w.rowHigh[row]) && !std::isnan(minRest)) {
      double numerator = w.rowHigh[row] - minRest;
      double bound = numerator / value;
      double margin = exactQuotient(a, numerator, value, bound) ? 0.0 : relax / std::fabs(value);
      bool ok = value > 0 ? lowerUpperBound(w, j, bound + margin, false)
                          : raiseLowerBound(w, j, bound - margin, false);
      if (!ok) return false;
    }
    if (w.removed[j]) return true;  // the row changed under the loop; it is looked at again
    if (std::isfinite(w.rowLow[row]) && !std::isnan(maxRest)) {
      double numerator = w.rowLow[row] - maxRest;
      double bound = numerator / value;
      double margin = exactQuotient(a, numerator, value, bound) ? 0.0 : relax / std::fabs(value);
      bool ok = value > 0 ? raiseLowerBound(w, j, bound - margin, false)
                          : lowerUpperBound(w, j, bound + margin, false);
      if (!ok) return false;
    }
    if (w.removed[j]) return true;
  }
  return true;
}

// Coefficient tightening (coefficient strengthening, Savelsbergh 1994) of an inequality: a
// column that takes one of two neighbouring integer values l and l + 1, and for one of them
// leaves the row slack by d whatever the other columns do, gets its coefficient reduced by d
// (and the right-hand side adjusted) without changing the row's integer points. This turns a
// big-M row such as ZZ - 2147483647 Y <= 0 with ZZ <= 104 into ZZ - 104 Y <= 0.
void tightenCoefficients(Work& w, int row, Activity a) {
  bool upperSide = std::isfinite(w.rowHigh[row]);
  if (upperSide == std::isfinite(w.rowLow[row])) return;  // ranges and equations are kept
  // The row as  sum of sign * terms <= b.
  double sign = upperSide ? 1.0 : -1.0;
  double b = upperSide ? w.rowHigh[row] : -w.rowLow[row];
  if ((upperSide ? a.maxInfinite : a.minInfinite) != 0) return;
  double maxActivity = upperSide ? a.max : -a.min;
  double margin = a.exact ? 0.0 : kRelaxation * (1.0 + a.magnitude);
  bool changed = false;
  for (int t = w.rowStart[row]; t < w.rowStart[row + 1]; ++t) {
    if (!w.termAlive[t]) continue;
    int j = w.termColumn[t];
    double l = w.lower[j];
    if (!w.integer[j] || !std::isfinite(l) || w.upper[j] - l != 1.0) continue;
    double value = sign * w.termValue[t];
    double shifted = b - value * l;  // the right-hand side for z = x - l in {0, 1}
    if (value > 0) {
      double restMax = maxActivity - value * (l + 1.0);
      double d = shifted - restMax - margin;
      if (!(d > 0.0) || (!a.exact && d <= kMinContinuousStep * value) || value - d <= 0.0) continue;
      value -= d;
      b -= d * (l + 1.0);
      maxActivity -= d * (l + 1.0);
    } else {
      double restMax = maxActivity - value * l;
      double d = shifted - (restMax + value) - margin;
      if (!(d > 0.0) || (!a.exact && d <= -kMinContinuousStep * value) || value + d >= 0.0) {
        continue;
      }
      value += d;
      b += d * l;
      maxActivity += d * l;
    }
    w.termValue[t] = sign * value;
    if (!isIntegral(value)) w.integerCoefficients[row] = w.rowIntegral[row] = 0;
    ++w.counts.coefficientsTightened;
    changed = true;
  }
  if (!changed) return;
  if (upperSide) {
    w.rowHigh[row] = b;
  } else {
    w.rowLow[row] = -b;
  }
  w.enqueue(row);
}

// One look at a row: the reductions that apply to it, in this order. Returns false when the
// model is found infeasible.
bool presolveRow(Work& w, int row) {
  if (!w.rowAlive[row]) return true;
  ++w.visits[row];
  ++w.counts.rounds;
  if (w.liveTerms[row] == 0) return removeEmptyRow(w, row);
  if (w.liveTerms[row] == 1) return singletonRowToBound(w, row);
  Activity a = rowActivity(w, row);
  if (!rowCanHold(w, row, a)) return false;
  if (dropRedundantSides(w, row, a)) return true;
  if (!tightenBoundsFromRow(w, row, a)) return false;
  if (!w.rowAlive[row] || w.liveTerms[row] < 2) {
    w.enqueue(row);
    return true;
  }
  tightenCoefficients(w, row, rowActivity(w, row));
  return true;
}

// Columns fixed by their own bounds, and the fixed point of the row reductions.
bool propagate(Work& w) {
  for (int j = 0; j < w.columns; ++j) {
    if (w.lower[j] == w.upper[j]) removeFixedColumn(w, j);
  }
  for (int r = 0; r < w.rows; ++r) w.enqueue(r);
  // The queue grows while it is worked off: rows come back when their columns change, each at
  // most kMaxVisitsPerRow times.
  for (size_t next = 0; next < w.queue.size(); ++next) {
    int row = w.queue[next];
    w.queued[row] = 0;
    if (!presolveRow(w, row)) return false;
  }
  return true;
}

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
  double tolerance = exact && magnitude < kExactLimit ? 0.0 : kRedundancyTolerance * (1.0 + magnitude);
  return maxActivity <= rhs + tolerance;
}

void addScaled(std::vector<std::pair<int, double>>& terms, const PostsolveRow& row, double scale) {
  for (size_t n = 0; n < row.columns.size(); ++n) terms.emplace_back(row.columns[n], row.values[n] * scale);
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

// One pass of the column reductions. Returns whether any applied.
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

// Empty columns: a column in no kept row is set from the objective alone when the solution is
// mapped back (dual fixing of an empty column), so it leaves the reduced model.
void collectEmptyColumns(Work& w, PresolvedModel& out) {
  std::vector<char> inRow(w.columns, 0);
  for (size_t t = 0; t < w.termColumn.size(); ++t) {
    if (w.termAlive[t]) inRow[w.termColumn[t]] = 1;
  }
  for (int j = 0; j < w.columns; ++j) {
    if (!w.removed[j] && !inRow[j]) {
      w.removed[j] = 1;
      out.emptyColumns.push_back(j);
      ++w.counts.emptyColumns;
    }
  }
}

void buildReducedModel(const Work& w, PresolvedModel& out) {
  LpModel& reduced = out.reduced;
  out.reducedColumn.assign(w.columns, -1);
  for (int j = 0; j < w.columns; ++j) {
    if (w.removed[j]) continue;
    out.reducedColumn[j] = static_cast<int>(out.originalColumn.size());
    out.originalColumn.push_back(j);
    reduced.columnNames.emplace_back();
    reduced.objective.push_back(0.0);
    reduced.lower.push_back(w.lower[j]);
    reduced.upper.push_back(w.upper[j]);
    reduced.kind.push_back(w.integer[j] ? 'I' : 'C');
    reduced.blockColumn.push_back(reduced.blockColumnCount++);
  }
  for (int r = 0; r < w.rows; ++r) {
    if (!w.rowAlive[r]) continue;
    for (int t = w.rowStart[r]; t < w.rowStart[r + 1]; ++t) {
      if (!w.termAlive[t]) continue;
      reduced.termColumn.push_back(out.reducedColumn[w.termColumn[t]]);
      reduced.termValue.push_back(w.termValue[t]);
    }
    reduced.rowStart.push_back(static_cast<int>(reduced.termColumn.size()));
    bool hasLow = std::isfinite(w.rowLow[r]);
    bool hasHigh = std::isfinite(w.rowHigh[r]);
    if (hasLow && hasHigh && w.rowLow[r] != w.rowHigh[r]) {
      // A range: kept as two rows, as the model format has no ranges.
      reduced.rowSense.push_back('L');
      reduced.rhs.push_back(w.rowHigh[r]);
      reduced.rowNames.emplace_back();
      for (int t = w.rowStart[r]; t < w.rowStart[r + 1]; ++t) {
        if (!w.termAlive[t]) continue;
        reduced.termColumn.push_back(out.reducedColumn[w.termColumn[t]]);
        reduced.termValue.push_back(w.termValue[t]);
      }
      reduced.rowStart.push_back(static_cast<int>(reduced.termColumn.size()));
      reduced.rowSense.push_back('G');
      reduced.rhs.push_back(w.rowLow[r]);
    } else if (hasLow && hasHigh) {
      reduced.rowSense.push_back('E');
      reduced.rhs.push_back(w.rowHigh[r]);
    } else if (hasHigh) {
      reduced.rowSense.push_back('L');
      reduced.rhs.push_back(w.rowHigh[r]);
    } else {
      reduced.rowSense.push_back('G');
      reduced.rhs.push_back(w.rowLow[r]);
    }
    reduced.rowNames.emplace_back();
  }
}

// The value of an empty column for objective coefficient `cost` (minimised): its best bound,
// or the value nearest 0 when the objective does not care. Infinite when unbounded.
double emptyColumnValue(double cost, double lower, double upper) {
  if (cost > 0) return lower;
  if (cost < 0) return upper;
  return std::fmin(std::fmax(0.0, lower), upper);
}

}  // namespace

PresolvedModel presolveLpModel(const LpModel& model) {
  PresolvedModel out;
  Work w(model);
  loadModel(w);
  if (w.infeasible || !propagate(w)) {
    out.status = PresolveStatus::infeasible;
    out.counts = w.counts;
    return out;
  }
  // Taking out columns and whole rows changes no bound: the row reductions have nothing new.
  for (int pass = 0; pass < kMaxColumnPasses && reduceColumns(w); ++pass) {
  }
  collectEmptyColumns(w, out);
  buildReducedModel(w, out);
  out.fixedValue = std::move(w.fixedValue);
  out.lower = std::move(w.lower);
  out.upper = std::move(w.upper);
  out.integer = std::move(w.integer);
  out.steps = std::move(w.steps);
  out.mayCarryCost = std::move(w.mayCarryCost);
  out.counts = w.counts;
  return out;
}

namespace {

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
      cost[static_cast<size_t>(equation.columns[n])] -= moved * equation.values[n] / equation.coefficient;
    }
    cost[static_cast<size_t>(step.column)] = 0.0;
  }
  return cost;
}

}  // namespace

ObjectiveFit reducedObjective(const PresolvedModel& presolved,
                              const std::vector<double>& objective, bool maximize,
                              std::vector<double>& reduced) {
  bool covered = true;
  std::vector<double> cost = movedObjective(presolved, objective, maximize, covered);
  if (!covered) return ObjectiveFit::notCovered;
  reduced.resize(presolved.originalColumn.size());
  for (size_t r = 0; r < reduced.size(); ++r) {
    reduced[r] = cost[static_cast<size_t>(presolved.originalColumn[r])];
  }
  for (int j : presolved.emptyColumns) {
    double value = emptyColumnValue(cost[static_cast<size_t>(j)], presolved.lower[j],
                                    presolved.upper[j]);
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
