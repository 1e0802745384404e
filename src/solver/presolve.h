#pragma once

#include <vector>

#include "solver/lp_reader.h"

// The stand-in's own MIP presolve: it reduces the rows, bounds and kinds of a model (never its
// objective, so that one presolve serves every objective over the same rows) before GLPK sees
// it, and maps a solution of the reduced model back to every column of the original.

// What the reductions did, for tests and measurements.
struct PresolveCounts {
  int zeroTermsDropped = 0;
  int boundsTightened = 0;         // column bounds tightened from row activities
  int coefficientsTightened = 0;   // coefficients of binary-like columns reduced
  int singletonRowsToBounds = 0;
  int redundantRowsDropped = 0;    // rows that can never bind (also empty rows)
  int fixedColumnsRemoved = 0;
  int emptyColumns = 0;            // columns in no kept row, set from the objective
  int rounds = 0;                  // rows looked at, all rounds together
};

enum class PresolveStatus { reduced, infeasible };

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
  // Original columns that are in no kept row (removed too): their value follows the objective.
  std::vector<int> emptyColumns;
  PresolveCounts counts;
};

// Presolves the rows, bounds and kinds of `model`; its objective is not read. The reduced
// model has the same integer solutions as the original, up to the solution check's tolerances.
PresolvedModel presolveLpModel(const LpModel& model);

// The reduced model's objective for `objective` (one coefficient per original column, to be
// minimised when `maximize` is false): one coefficient per reduced column, into `reduced`.
// Returns false when an empty column makes the objective unbounded.
bool reducedObjective(const PresolvedModel& presolved, const std::vector<double>& objective,
                      bool maximize, std::vector<double>& reduced);

// The values of all original columns from the values of the reduced ones: removed fixed
// columns at their value, empty columns at their best bound for `objective` (0 when it is
// indifferent and 0 lies within the bounds).
void postsolveValues(const PresolvedModel& presolved, const std::vector<double>& objective,
                     bool maximize, const double* reducedValues, std::vector<double>& values);
