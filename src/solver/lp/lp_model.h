#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A linear or mixed-integer programme as read from an LP-format text. Columns are numbered in
// the order their names first appear in the text; rows in the order of the constraints.
struct LpModel {
  bool maximize = false;
  double objectiveConstant = 0.0;
  std::vector<std::string> columnNames;
  std::vector<double> objective;  // objective coefficient per column, repeated terms summed
  std::vector<double> lower;      // lower bound per column, -HUGE_VAL when unbounded
  std::vector<double> upper;      // upper bound per column, HUGE_VAL when unbounded
  std::vector<char> kind;         // per column: 'C' continuous, 'I' general integer, 'B' binary
  // Row r holds the terms rowStart[r] .. rowStart[r + 1] - 1 of termColumn / termValue, one
  // term per column (repeated terms summed; coefficients of 0 are kept as written).
  std::vector<int> rowStart{0};
  std::vector<int> termColumn;
  std::vector<double> termValue;
  std::vector<char> rowSense;  // 'L' for <=, 'G' for >=, 'E' for =
  std::vector<double> rhs;
  std::vector<std::string> rowNames;  // "" for a row without a label
  std::vector<int> nameSlots;         // open-addressing index of columnNames (-1: free slot)
  // The text from this byte offset on (the section keyword after the objective) fixes every
  // row, bound and kind: models that share it differ only in their objective.
  size_t objectiveEnd = 0;
  // Per column: its number among the columns named after the objective, in the order they are
  // first named there, or -1 for a column named only in the objective.
  std::vector<int> blockColumn;
  int blockColumnCount = 0;
};

// Number of rows and columns of a model.
inline int lpRowCount(const LpModel& model) { return static_cast<int>(model.rowSense.size()); }
inline int lpColumnCount(const LpModel& model) {
  return static_cast<int>(model.columnNames.size());
}
