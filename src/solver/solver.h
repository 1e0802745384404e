#pragma once

// The MILP callable library the program solves its models with: the vendor's calls, under
// their names and parameter numbers, as members of a session. Every environment and problem
// belongs to the session that opened it, and so do the result cache, the counts and what the
// solves keep between models: whoever evaluates owns a session and passes it down. The
// program's session is the stand-in on GLPK (solver/solver_session.h); a test hands in its own.
// Nothing outside src/solver knows which solver is underneath.

#include <string>

// The handles a session gives out; each session derives its own, and takes only its own.
struct SolverEnvironment {
  virtual ~SolverEnvironment() = default;
};
struct SolverProblem {
  virtual ~SolverProblem() = default;
};
typedef SolverEnvironment* CPXENVptr;
typedef SolverProblem* CPXLPptr;

// Integer parameters.
constexpr int CPX_PARAM_SCRIND = 1035;   // 1: solver output on the screen, 0: none
constexpr int CPX_PARAM_THREADS = 1067;  // 0: the library chooses the number of threads
constexpr int CPX_PARAM_PREIND = 1030;   // 1: presolve on, 0: off

struct SolverStats {
  long long solved;  // models handed to the MILP solver in this session
  long long cached;  // models answered without a solve: from the cache or by an answer taken in
  long long retried = 0;   // solutions refused by the solution check, not repaired, solved again
  long long ahead = 0;     // answers taken in from other processes (solverImportAnswer)
  long long repaired = 0;  // solutions refused by the solution check and repaired
};

// A session of the callable library. A handle of another session, or one released, is refused
// like no handle at all.
class SolverSession {
 public:
  virtual ~SolverSession() = default;

  // Opens an environment. Returns it, *status 0; or nullptr, *status nonzero.
  virtual CPXENVptr CPXopenCPLEX(int* status) = 0;

  // Sets an integer parameter. Returns 0, or nonzero for an unknown parameter or no environment.
  virtual int CPXsetintparam(CPXENVptr env, int param, int value) = 0;

  // Creates an empty problem. Returns it, *status 0; or nullptr, *status nonzero.
  virtual CPXLPptr CPXcreateprob(CPXENVptr env, int* status, const char* name) = 0;

  // Reads an LP-format file into the problem (filetype may be null). Returns 0 when read;
  // nonzero otherwise, with one line "FILE:LINE: what is wrong" on standard error (through the
  // program's message funnel, after the pending standard output).
  virtual int CPXreadcopyprob(CPXENVptr env, CPXLPptr lp, const char* filename,
                              const char* filetype) = 0;

  // Solves the problem as a MILP. Returns 0 when the solve ran (also when the model turns out
  // infeasible); nonzero when it could not run.
  virtual int CPXmipopt(CPXENVptr env, CPXLPptr lp) = 0;

  // Returns 0 and writes the objective value of the solution; nonzero, *objval untouched, when
  // there is no (trustworthy) solution.
  virtual int CPXgetobjval(CPXENVptr env, CPXLPptr lp, double* objval) = 0;

  // Returns 0 and writes the values of columns begin..end; nonzero, x untouched, when there is
  // no solution or the range is not valid.
  virtual int CPXgetx(CPXENVptr env, CPXLPptr lp, double* x, int begin, int end) = 0;

  // Returns 0 and writes the index of the named column; nonzero when there is no such column.
  virtual int CPXgetcolindex(CPXENVptr env, CPXLPptr lp, const char* name, int* index) = 0;

  // Returns the number of columns of the model read into the problem; 0 when none was read.
  virtual int CPXgetnumcols(CPXENVptr env, CPXLPptr lp) = 0;

  // Releases the problem and sets *lp to nullptr. Returns 0, nonzero when there was none.
  virtual int CPXfreeprob(CPXENVptr env, CPXLPptr* lp) = 0;

  // Releases the environment and sets *env to nullptr. Returns 0, nonzero when there was none.
  virtual int CPXcloseCPLEX(CPXENVptr* env) = 0;

  // The session's result cache (on by default): a file whose bytes were solved before in the
  // session is answered from the earlier solve.
  virtual void solverSetCacheEnabled(bool enabled) = 0;
  // Whether the result cache is on.
  virtual bool solverCacheEnabled() const = 0;

  // Answers solved in another process of the program (a worker) for models that this process
  // reads afterwards. An answer is what one CPXmipopt that ran gave for the exact bytes of one
  // model file under one presolve setting; it gives the same objective value as a solve here.

  // The number of coming reads of exactly `modelBytes` under the presolve setting `presolve` that
  // are answered without a solve: INT_MAX when the result cache holds the model, otherwise the
  // number of one-use answers held for it.
  virtual int solverAnswersFor(const std::string& modelBytes, int presolve) = 0;

  // The answer of the problem's last CPXmipopt, as bytes for solverImportAnswer. Returns 0; or
  // nonzero, `answer` empty, when the problem has none (not read, not optimised, or the
  // optimisation could not run).
  virtual int solverExportAnswer(CPXENVptr env, CPXLPptr lp, std::string& answer) = 0;

  // Checks `count` values, one per column of the model read into the problem in the order of
  // CPXgetcolindex, with the check every solution passes before a solve hands it out: integer
  // columns within 1e-5 of an integer, bounds, every row. Returns 0 and writes their objective
  // value (integer columns rounded) to *objval (may be null); nonzero, *objval untouched, with
  // `failure` one line naming the first that fails ("constraint N is broken: left-hand side A,
  // needs >= B", "'NAME' = V is outside its bounds", "'NAME' = V is not an integer") or saying
  // why nothing was checked.
  virtual int solverCheckValues(CPXENVptr env, CPXLPptr lp, const double* x, int count,
                                double* objval, std::string& failure) = 0;

  // Takes in an answer exported for the model whose bytes are `modelBytes`. With the result cache
  // on it is stored there. With it off it is kept as a one-use answer: the next read of exactly
  // these bytes under the same presolve setting takes it and it is forgotten, so that every read
  // is still answered by a solve of its own. Returns 0; or nonzero, nothing stored, when `answer`
  // is not an exported answer for these bytes.
  virtual int solverImportAnswer(const std::string& modelBytes, const std::string& answer) = 0;

  // Counts since the session began.
  virtual SolverStats solverStats() const = 0;
};
