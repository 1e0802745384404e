#include "solver/presolve/presolve_work.h"

#include <cmath>

namespace presolve_detail {

namespace {

constexpr double kFeasibilityTolerance = 1e-6;  // as the solution check, relative to magnitude
constexpr double kRelaxation = 1e-9;            // relative outward margin of derived bounds
constexpr double kMinContinuousStep = 1e-3;     // least relative gain of a continuous bound
constexpr double kLargestBound = 1e15;          // derived bounds beyond this are not used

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
  if (std::isfinite(low) && std::fma(low, value, -lowSide) != 0.0)
    low = std::nextafter(low, -HUGE_VAL);
  if (std::isfinite(high) && std::fma(high, value, -highSide) != 0.0)
    high = std::nextafter(high, HUGE_VAL);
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

}  // namespace

void dropRow(Work& w, int row) {
  w.rowAlive[row] = 0;
  for (int t = w.rowStart[row]; t < w.rowStart[row + 1]; ++t) w.termAlive[t] = 0;
  w.liveTerms[row] = 0;
}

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

}  // namespace presolve_detail
