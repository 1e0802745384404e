#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "solver/lp/lp_model.h"

// GLPK underneath the stand-in: one branch-and-cut run on a model built afresh, or on a
// problem kept between runs with its last LP basis. GLPK never aborts the process: any error
// it raises ends only that run (and releases every GLPK object, kept problems included).

enum class GlpkEnd {
  optimal,     // the values hold an optimal solution
  noSolution,  // the run ended and found the model infeasible or without an optimum
  stopped,     // the node cap was reached before the search ended
  failed,      // GLPK could not run it; the message says why
};

struct GlpkOutcome {
  GlpkEnd end = GlpkEnd::failed;
  std::string message;
  bool provenByBound = false;      // the incumbent was optimal by the LP bound alone
  bool incumbentAccepted = false;  // branch and cut started from the incumbent
  int nodes = 0;                   // branch-and-bound nodes created
  // When the run solved the LP relaxation with the simplex before branch and cut (not under
  // GLPK's presolve): its optimum, objective constant included, or with dualBound the bound by
  // weak duality; NaN otherwise.
  double lpBound = NAN;
};

struct GlpkSettings {
  bool presolve = true;  // GLPK's own MIP presolve (runs built afresh only)
  // Without GLPK's presolve, the LP relaxation of a model built afresh is solved with the dual
  // simplex (the all-slack start is dual feasible when every cost is nonnegative); else primal.
  bool dualSimplex = false;
  // Branching on the first fractional column (else GLPK's Driebeck-Tomlin heuristic).
  bool firstFractional = false;
  bool screenOutput = false;
  int nodeCap = 0;  // 0: no cap
  // The memory the run may take beyond what GLPK holds already (0: no limit); a run that needs
  // more fails instead of ending the process.
  int memoryLimitMegabytes = 0;
  // Runs of a kept problem only: a feasible point with integer values on the integer columns
  // (one value per column), its objective value, and whether every integer point has an
  // integer objective value (then a bound within 1 of the incumbent proves it).
  const std::vector<double>* incumbent = nullptr;
  double incumbentObjective = 0.0;
  bool integralObjective = false;
  // Receives the LP relaxation's solution (one value per column) when lpBound is set.
  std::vector<double>* lpValues = nullptr;
  // Minimised runs only: the LP bound (also the one that proves an incumbent) is taken by weak
  // duality from the LP relaxation's duals, which holds whatever the simplex's tolerances let
  // through, instead of the LP's own objective value.
  bool dualBound = false;
};

// Builds `model` with the objective `objective` (one coefficient per column) plus `constant`,
// minimised or maximised, solves it with branch and cut (MIR cuts on) and deletes it. On
// GlpkEnd::optimal `values` holds one value per column.
GlpkOutcome solveWithGlpk(const LpModel& model, const double* objective, double constant,
                          bool maximize, const GlpkSettings& settings, std::vector<double>& values);
