/*
 * Turns summary rows into the text of the table, in two passes. The first builds a grid of string
 * cells, a header line and then one line per row, with the same switches choosing the columns of
 * both. The second measures each column over the whole grid and joins the cells with tabs, or with
 * blanks when aligned. Widths can only be known once every cell is text, so the grid is finished
 * before any output is made.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/io.h"
#include "summary/summary.h"

namespace {

using Cells = std::vector<std::vector<std::string>>;

std::string twoDecimals(double value) {
  // The NaN deviation of a single run ends here as "-".
  if (!std::isfinite(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// 100 x (cost - optimum) / optimum; none for an optimum of 0.
std::string gap(double cost, long long optimum) {
  if (optimum == 0) return "-";
  // A cost of 110 against 80 gives 100 x 30 / 80, "37.50"; a cost below a best-known value gives a
  // negative gap.
  return twoDecimals(100.0 * (cost - static_cast<double>(optimum)) / static_cast<double>(optimum));
}

Cells tableCells(const std::vector<InstanceSummary>& rows, bool withOptimum, bool withEvaluator,
                 bool withSearch, bool withReferenceKind) {
  // The evaluator and the search stand after the instance, in this order.
  const auto insertNames = [withEvaluator, withSearch](std::vector<std::string>& line,
                                                       const std::string& evaluator,
                                                       const std::string& search) {
    // The position moves on only when the evaluator goes in, so the search lands at 2 after it, or
    // at 1 without it.
    size_t at = 1;
    if (withEvaluator) line.insert(line.begin() + static_cast<long>(at++), evaluator);
    if (withSearch) line.insert(line.begin() + static_cast<long>(at), search);
  };
  Cells cells;
  cells.push_back(
      {"instance", "runs", "best", "mean", "worst", "sd", "mean_seconds", "mean_evaluations"});
  insertNames(cells.back(), "evaluator", "search");
  // The reference columns win when both switches are set; the rows below must add the same number
  // of cells as this header.
  if (withReferenceKind)
    for (const char* title : {"reference", "gap_to", "gap_best_pct", "gap_mean_pct"})
      cells.back().push_back(title);
  else if (withOptimum)
    for (const char* title : {"optimum", "gap_best_pct", "gap_mean_pct"})
      cells.back().push_back(title);
  for (const InstanceSummary& row : rows) {
    // A name with a tab or a line end would break the table's lines.
    cells.push_back({printableText(row.name), std::to_string(row.runs), std::to_string(row.best),
                     twoDecimals(row.mean), std::to_string(row.worst), twoDecimals(row.sd),
                     twoDecimals(row.meanSeconds), twoDecimals(row.meanEvaluations)});
    insertNames(cells.back(), row.evaluator, row.search);
    if (withOptimum || withReferenceKind) {
      cells.back().push_back(row.hasOptimum ? std::to_string(row.optimum) : "-");
      if (withReferenceKind) cells.back().push_back(row.hasOptimum ? row.referenceKind : "-");
      cells.back().push_back(row.hasOptimum ? gap(row.best, row.optimum) : "-");
      cells.back().push_back(row.hasOptimum ? gap(row.mean, row.optimum) : "-");
    }
  }
  return cells;
}

}  // namespace

std::string summaryTableText(const std::vector<InstanceSummary>& rows, bool withOptimum,
                             bool aligned, bool withEvaluator, bool withSearch,
                             bool withReferenceKind) {
  const Cells cells = tableCells(rows, withOptimum, withEvaluator, withSearch, withReferenceKind);
  const size_t nameColumns = 1 + (withEvaluator ? 1 : 0) + (withSearch ? 1 : 0);
  // The header is always there, so an empty list of rows still has widths.
  std::vector<size_t> widths(cells[0].size(), 0);
  for (const auto& line : cells)
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], line[c].size());

  std::string text;
  for (const auto& line : cells) {
    for (size_t c = 0; c < line.size(); ++c) {
      if (!aligned) {
        if (c > 0) text += '\t';
        text += line[c];
        continue;
      }
      // The instance (evaluator, search) columns to the left, the numbers to the right.
      const std::string padding(widths[c] - line[c].size(), ' ');
      // gap_to holds words, so it is set to the left like the names; it is third from the end,
      // index 9 of 12 cells when no name columns are added.
      const bool gapTo = withReferenceKind && line.size() >= 4 && c == line.size() - 3;
      if (c < nameColumns || gapTo) {
        text += (c > 0 ? "  " : "") + line[c] + padding;
      } else {
        text += "  " + padding + line[c];
      }
    }
    text += '\n';
  }
  return text;
}
