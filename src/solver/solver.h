#pragma once

// The MILP callable library the program solves its models with: the vendor's calls, under
// their names and parameter numbers, implemented on GLPK. Nothing outside src/solver knows
// which solver is underneath.

struct SolverEnvironment;
struct SolverProblem;
typedef SolverEnvironment* CPXENVptr;
typedef SolverProblem* CPXLPptr;

// Integer parameters.
constexpr int CPX_PARAM_SCRIND = 1035;   // 1: solver output on the screen, 0: none
constexpr int CPX_PARAM_THREADS = 1067;  // 0: the library chooses the number of threads
constexpr int CPX_PARAM_PREIND = 1030;   // 1: presolve on, 0: off

// Opens an environment. Returns it, *status 0; or nullptr, *status nonzero.
CPXENVptr CPXopenCPLEX(int* status);

// Sets an integer parameter. Returns 0, or nonzero for an unknown parameter or no environment.
int CPXsetintparam(CPXENVptr env, int param, int value);

// Creates an empty problem. Returns it, *status 0; or nullptr, *status nonzero.
CPXLPptr CPXcreateprob(CPXENVptr env, int* status, const char* name);

// Reads an LP-format file into the problem (filetype may be null). Returns 0 when read;
// nonzero otherwise, with one line "FILE:LINE: what is wrong" on standard error.
int CPXreadcopyprob(CPXENVptr env, CPXLPptr lp, const char* filename, const char* filetype);

// Solves the problem as a MILP. Returns 0 when the solve ran (also when the model turns out
// infeasible); nonzero when it could not run.
int CPXmipopt(CPXENVptr env, CPXLPptr lp);

// Returns 0 and writes the objective value of the solution; nonzero, *objval untouched, when
// there is no (trustworthy) solution.
int CPXgetobjval(CPXENVptr env, CPXLPptr lp, double* objval);

// Returns 0 and writes the values of columns begin..end; nonzero, x untouched, when there is
// no solution or the range is not valid.
int CPXgetx(CPXENVptr env, CPXLPptr lp, double* x, int begin, int end);

// Returns 0 and writes the index of the named column; nonzero when there is no such column.
int CPXgetcolindex(CPXENVptr env, CPXLPptr lp, const char* name, int* index);

// Releases the problem and sets *lp to nullptr. Returns 0, nonzero when there was none.
int CPXfreeprob(CPXENVptr env, CPXLPptr* lp);

// Releases the environment and sets *env to nullptr. Returns 0, nonzero when there was none.
int CPXcloseCPLEX(CPXENVptr* env);

// Result cache of the stand-in (on by default): a file whose bytes were solved before is
// answered from the earlier solve.
void solverSetCacheEnabled(bool enabled);

// Warm solves (on by default): a model whose rows, bounds and kinds (its text after the
// objective) were solved before starts from what those solves left: a kept problem with its
// LP basis and the earlier solutions. The answer's objective value is the same either way; a
// model whose constraint block was not seen before, or every model while this is off, is solved
// cold, from its text alone.
void solverSetWarmStart(bool enabled);

struct SolverStats {
  long long solved;   // models handed to the MILP solver
  long long cached;   // models answered from the cache
  long long retried = 0;  // solutions refused by the solution check and solved once more
};
// Counts since program start.
SolverStats solverStats();
