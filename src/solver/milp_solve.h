#pragma once

#include <memory>
#include <string>
#include <vector>

#include "solver/lp_reader.h"
#include "solver/result_cache.h"

// Solves `model` with GLPK's branch and cut (MIR cuts on; presolve as asked; GLPK's own output
// only when `screenOutput`). The result's mipoptStatus is 0 when the solve ran, also when it
// found no solution, and nonzero when GLPK could not run it (then `warning` says why). A
// solution is handed out only after it passed checkLpSolution; one that fails is solved once
// more with the other presolve setting, and when that fails too `warning` says what broke. GLPK never aborts the process: misuse is ruled out beforehand and any error GLPK
// still raises ends only this solve.
std::shared_ptr<SolveResult> solveLpModel(const LpModel& model, bool presolve, bool screenOutput);

// Limits the memory GLPK may take for one solve (0: no limit); a solve that needs more fails
// to run instead of ending the process.
void setSolverMemoryLimit(int megabytes);

// Rounds the integer columns of `values` to the nearest integer and checks bounds and rows of
// `model` against them. Returns "" when all hold, else one line naming the first that fails.
// Sets `objective` to the objective value of the rounded values.
std::string checkLpSolution(const LpModel& model, std::vector<double>& values, double& objective);
