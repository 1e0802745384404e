#pragma once

#include <vector>

#include "solver/glpk/glpk_run.h"
#include "solver/lp/lp_model.h"

// A GLPK problem kept between runs: its rows, bounds and kinds stay, the objective changes.
struct KeptProblem;

// Builds a kept problem of `model` (minimised; objective set per run), within
// `memoryLimitMegabytes` as a run's limit (0: none). Returns nullptr when GLPK could not build it.
KeptProblem* keepGlpkProblem(const LpModel& model, int memoryLimitMegabytes);

// Minimises the kept problem under `objective`: the LP relaxation from the last basis (the
// first time with the dual simplex), then branch and cut without GLPK's presolve, from the
// incumbent when one is given, up to the node cap, branching on the first fractional column.
// A problem lost to a GLPK error gives GlpkEnd::failed and is released by the caller as usual.
GlpkOutcome solveKeptProblem(KeptProblem* problem, const double* objective,
                             const GlpkSettings& settings, std::vector<double>& values);

// Whether the kept problem still exists (a GLPK error releases every kept problem).
bool keptProblemAlive(const KeptProblem* problem);

// Releases a kept problem (nullptr is ignored).
void releaseKeptProblem(KeptProblem* problem);
