#pragma once

#include <vector>

#include "solver/lp/lp_model.h"

// The stand-in's own MIP presolve: it reduces the rows, bounds and kinds of a model before GLPK
// sees it, and maps a solution of the reduced model back to every column of the original. It
// reads of the objective only which columns carry a cost, so that one presolve serves every
// objective whose costs lie on those columns.

// What the reductions did, for tests and measurements.
struct PresolveCounts {
  int zeroTermsDropped = 0;
  int boundsTightened = 0;        // column bounds tightened from row activities
  int coefficientsTightened = 0;  // coefficients of binary-like columns reduced
  int singletonRowsToBounds = 0;
  int redundantRowsDropped = 0;  // rows that can never bind (also empty rows)
  int fixedColumnsRemoved = 0;
  int emptyColumns = 0;               // columns in no kept row, set from the objective
  int freeColumnSingletons = 0;       // columns substituted out with their equation
  int costlessColumnsEliminated = 0;  // columns projected out with their rows
  int rounds = 0;                     // rows looked at, all rounds together
};

enum class PresolveStatus { reduced, infeasible };

// A column taken out with its rows, to be given its value again from the other columns: the
// rows as  coefficient * x + sum of terms <= rhs  (or = rhs for a substituted equation).
struct PostsolveRow {
  double coefficient = 0.0;
  double rhs = 0.0;
  std::vector<int> columns;
  std::vector<double> values;
};
struct PostsolveStep {
  int column = -1;
  bool substituted = false;  // true: the one row is an equation that defines the column
  std::vector<PostsolveRow> rows;
};

struct PresolvedModel {
  PresolveStatus status = PresolveStatus::reduced;
  // The kept rows and columns, the columns in their original order with their tightened
  // bounds; no names, no objective.
  LpModel reduced;
  std::vector<int> originalColumn;  // per reduced column: its column in the original model
  std::vector<int> reducedColumn;   // per original column: its reduced column, or -1
  // Per original column: the value of a removed fixed column; the final bounds of any column.
  std::vector<double> fixedValue;
  std::vector<double> lower;
  std::vector<double> upper;
  std::vector<char> integer;
  // Original columns that are in no kept row (removed too): their value follows the objective.
  std::vector<int> emptyColumns;
  // Columns substituted or eliminated, in the order it was done; undone in reverse.
  std::vector<PostsolveStep> steps;
  // Per original column: whether an objective may have a cost on it (others were eliminated
  // on the assumption that they have none).
  std::vector<char> mayCarryCost;
  PresolveCounts counts;
};

// Presolves the rows, bounds and kinds of `model`. Of its objective only the columns with a
// cost matter: a column without one may be eliminated. The reduced model has the same integer
// solutions as the original (projected on its columns), up to the solution check's tolerances.
PresolvedModel presolveLpModel(const LpModel& model);

enum class ObjectiveFit {
  fits,        // the reduced objective is set
  unbounded,   // an empty column makes the objective unbounded
  notCovered,  // the objective has a cost on a column the presolve eliminated
};

// The reduced model's objective for `objective` (one coefficient per original column, to be
// minimised when `maximize` is false): one coefficient per reduced column, into `reduced`.
ObjectiveFit reducedObjective(const PresolvedModel& presolved, const std::vector<double>& objective,
                              bool maximize, std::vector<double>& reduced);

// The values of all original columns from the values of the reduced ones: removed fixed
// columns at their value, empty columns at their best bound for `objective` (0 when it is
// indifferent and 0 lies within the bounds), substituted columns from their equation and
// eliminated ones at the value nearest 0 that their rows allow.
void postsolveValues(const PresolvedModel& presolved, const std::vector<double>& objective,
                     bool maximize, const double* reducedValues, std::vector<double>& values);
