#pragma once

// The MILP callable library the program solves its models with: the vendor's calls, under
// their names and parameter numbers, implemented on GLPK. Nothing outside src/solver knows
// which solver is underneath.

#include <string>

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
// nonzero otherwise, with one line "FILE:LINE: what is wrong" on standard error (through the
// program's message funnel, after the pending standard output).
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

// Returns the number of columns of the model read into the problem; 0 when none was read.
int CPXgetnumcols(CPXENVptr env, CPXLPptr lp);

// Releases the problem and sets *lp to nullptr. Returns 0, nonzero when there was none.
int CPXfreeprob(CPXENVptr env, CPXLPptr* lp);

// Releases the environment and sets *env to nullptr. Returns 0, nonzero when there was none.
int CPXcloseCPLEX(CPXENVptr* env);

// Result cache of the stand-in (on by default): a file whose bytes were solved before is
// answered from the earlier solve.
void solverSetCacheEnabled(bool enabled);
// Whether the result cache is on.
bool solverCacheEnabled();

// Warm solves (on by default): a model whose rows, bounds and kinds (its text after the
// objective) were solved before starts from what those solves left: a kept problem with its
// LP basis and the earlier solutions. The answer's objective value is the same either way; a
// model whose constraint block was not seen before, or every model while this is off, is solved
// cold, from its text alone.
void solverSetWarmStart(bool enabled);

// Answers solved in another process of the program (a worker) for models that this process
// reads afterwards. An answer is what one CPXmipopt that ran gave for the exact bytes of one
// model file under one presolve setting; it gives the same objective value as a solve here.

// The number of coming reads of exactly `modelBytes` under the presolve setting `presolve` that
// are answered without a solve: INT_MAX when the result cache holds the model, otherwise the
// number of one-use answers held for it.
int solverAnswersFor(const std::string& modelBytes, int presolve);

// The answer of the problem's last CPXmipopt, as bytes for solverImportAnswer. Returns 0; or
// nonzero, `answer` empty, when the problem has none (not read, not optimised, or the
// optimisation could not run).
int solverExportAnswer(CPXENVptr env, CPXLPptr lp, std::string& answer);

// Checks `count` values, one per column of the model read into the problem in the order of
// CPXgetcolindex, with the check every solution passes before a solve hands it out: integer
// columns within 1e-5 of an integer, bounds, every row. Returns 0 and writes their objective
// value (integer columns rounded) to *objval (may be null); nonzero, *objval untouched, with
// `failure` one line naming the first that fails ("constraint N is broken: left-hand side A,
// needs >= B", "'NAME' = V is outside its bounds", "'NAME' = V is not an integer") or saying
// why nothing was checked.
int solverCheckValues(CPXENVptr env, CPXLPptr lp, const double* x, int count, double* objval,
                      std::string& failure);

// Takes in an answer exported for the model whose bytes are `modelBytes`. With the result cache
// on it is stored there. With it off it is kept as a one-use answer: the next read of exactly
// these bytes under the same presolve setting takes it and it is forgotten, so that every read
// is still answered by a solve of its own. Returns 0; or nonzero, nothing stored, when `answer`
// is not an exported answer for these bytes.
int solverImportAnswer(const std::string& modelBytes, const std::string& answer);

struct SolverStats {
  long long solved;  // models handed to the MILP solver in this process
  long long cached;  // models answered without a solve: from the cache or by an answer taken in
  long long retried = 0;   // solutions refused by the solution check, not repaired, solved again
  long long ahead = 0;     // answers taken in from other processes (solverImportAnswer)
  long long repaired = 0;  // solutions refused by the solution check and repaired
};
// Counts since program start.
SolverStats solverStats();
