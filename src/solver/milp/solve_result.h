#pragma once

#include <string>
#include <vector>

// What one solve of a model gave: everything CPXmipopt, CPXgetobjval and CPXgetx hand out.
struct SolveResult {
  int mipoptStatus = 0;      // the return value of CPXmipopt
  bool hasSolution = false;  // a checked solution is available
  double objective = 0.0;    // objective value of that solution
  int columnCount = 0;
  // The nonzero values of the solution, by ascending column.
  std::vector<int> nonzeroColumns;
  std::vector<double> nonzeroValues;
  // The line the solve wrote on standard error after "FILE: " (empty when none).
  std::string warning;
};
