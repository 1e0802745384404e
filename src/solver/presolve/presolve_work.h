#pragma once

#include <cmath>
#include <vector>

#include "solver/lp/lp_model.h"
#include "solver/presolve/presolve.h"

// The work arrays of one presolve and the reductions on them (internal to src/solver/presolve):
// the row reductions (row_reductions.cpp) run to a fixed point, then the column reductions
// (column_reductions.cpp) take out columns with their rows, to be given their values again by
// the postsolve.
//
// The reductions are the classic ones of MIP presolve (Brearley, Mitra and Williams 1975;
// Savelsbergh 1994; Andersen and Andersen 1995; Achterberg, Bixby, Gu, Rothberg and Weninger,
// "Presolve reductions in mixed integer programming", 2020). Each is one function of
// row_reductions.cpp or column_reductions.cpp.
//
// Exactness: a row whose coefficients, right-hand side and column bounds are integers has
// exact sums in double arithmetic while they stay below 2^52; every step on it is then exact
// and needs no tolerance (if its columns are all integer, its activities are integers too).
// Other rows are handled with tolerances that only ever keep more points than the exact
// reduction would (bounds are relaxed outwards, rows are declared infeasible only when no
// point could pass the solution check), so no reduction can cut off a solution that the check
// would accept.

namespace presolve_detail {

constexpr double kIntegralityTolerance = 1e-6;      // a derived integer bound this near an integer
constexpr double kRedundancyTolerance = 1e-9;       // relative slack allowed when dropping a side
constexpr double kExactLimit = 4503599627370496.0;  // 2^52
constexpr int kMaxVisitsPerRow = 50;                // a row is looked at no more often than this

// A finite whole number.
inline bool isIntegral(double value) {
  return std::isfinite(value) && value == std::nearbyint(value);
}

// A whole number or an infinity.
inline bool integralOrInfinite(double value) {
  return std::isinf(value) || value == std::nearbyint(value);
}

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

// Takes a row out of the model with its terms.
void dropRow(Work& w, int row);

// Columns fixed by their own bounds, and the fixed point of the row reductions. Returns false
// when the model is found infeasible.
bool propagate(Work& w);

// One pass of the column reductions. Returns whether any applied.
bool reduceColumns(Work& w);

}  // namespace presolve_detail
