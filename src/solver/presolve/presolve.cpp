/*
 * Turns an LP model into a smaller one plus the record needed to map its solution back. The model
 * is copied into flat work arrays with terms indexed by row and by column; bound and row
 * reductions run on them first, then repeated column passes. Reductions mark rows, terms and
 * columns as gone instead of erasing them, so indices stay valid until the survivors are
 * renumbered at the end. The working state is then moved into the result, where postsolve reads
 * the bounds, fixed values and elimination steps.
 */
#include "solver/presolve/presolve.h"

#include <cmath>
#include <utility>

#include "solver/presolve/presolve_work.h"

using presolve_detail::isIntegral;
using presolve_detail::propagate;
using presolve_detail::reduceColumns;
using presolve_detail::Work;

namespace {

// Removing a column drops its rows, which can leave another column with a single term, so passes
// repeat until one changes nothing. Stopping at the cap merely leaves reductions undone; the model
// is valid after each pass.
constexpr int kMaxColumnPasses = 10;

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
  // Columns without cost here may be eliminated outright. If a later objective puts a cost on such
  // a column, reducedObjective answers notCovered.
  for (int j = 0; j < w.columns; ++j) w.mayCarryCost[j] = m.objective[j] != 0.0;
  for (int j = 0; j < w.columns; ++j) {
    if (m.kind[j] == 'C') continue;
    w.integer[j] = 1;
    if (m.kind[j] == 'B') {
      w.lower[j] = std::fmax(w.lower[j], 0.0);
      w.upper[j] = std::fmin(w.upper[j], 1.0);
    }
    // The slack keeps noise from cutting off an integer: a lower bound of 2.0000000001 becomes 2,
    // not 3.
    if (std::isfinite(w.lower[j])) w.lower[j] = std::ceil(w.lower[j] - 1e-9);
    if (std::isfinite(w.upper[j])) w.upper[j] = std::floor(w.upper[j] + 1e-9);
  }
  for (int j = 0; j < w.columns; ++j) {
    // Rounding inwards can cross the bounds: an integer column within [0.2, 0.8] becomes [1, 0].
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
    // An 'E' row passes both tests and gets equal sides; 'L' and 'G' rows keep one side infinite.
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
      // Stricter than integerCoefficients below: the right-hand side must be integral and every
      // column integer too.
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

  // Counting sort of the terms by column. With term columns 1, 0, 1 the starts become 0, 1, 3 and
  // columnTerm 1, 0, 2. The copy `next` advances while filling, so columnStart stays intact.
  w.columnStart.assign(w.columns + 1, 0);
  for (int j : w.termColumn) ++w.columnStart[j + 1];
  for (int j = 0; j < w.columns; ++j) w.columnStart[j + 1] += w.columnStart[j];
  w.columnTerm.assign(w.termColumn.size(), 0);
  std::vector<int> next(w.columnStart.begin(), w.columnStart.end() - 1);
  for (int t = 0; t < static_cast<int>(w.termColumn.size()); ++t) {
    w.columnTerm[next[w.termColumn[t]]++] = t;
  }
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
      // Marking it removed keeps it out of the reduced model, so this must run before
      // buildReducedModel.
      w.removed[j] = 1;
      out.emptyColumns.push_back(j);
      ++w.counts.emptyColumns;
    }
  }
}

// Columns are numbered first because the row loop translates each term through reducedColumn; a
// live term on a removed column would be written as -1.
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
    // A binary becomes a plain integer column; its bounds, already within [0, 1], carry the
    // restriction.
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
    // For example, 2 <= x + y <= 5 becomes an 'L' row with 5 and a 'G' row with 2, the terms
    // written twice. The second row's name is added by the shared line at the end of the loop.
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

}  // namespace

// When infeasible, only status and counts are filled; the reduced model and the column maps stay
// empty.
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
  // Runs after the column passes, since the rows they drop can leave further columns without a
  // live term.
  collectEmptyColumns(w, out);
  buildReducedModel(w, out);
  // The moves empty the work arrays, so they come after buildReducedModel has read the bounds and
  // kinds.
  out.fixedValue = std::move(w.fixedValue);
  out.lower = std::move(w.lower);
  out.upper = std::move(w.upper);
  out.integer = std::move(w.integer);
  out.steps = std::move(w.steps);
  out.mayCarryCost = std::move(w.mayCarryCost);
  out.counts = w.counts;
  return out;
}
