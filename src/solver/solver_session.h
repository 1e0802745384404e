#pragma once

#include <unordered_set>

#include "solver/milp/milp_solve.h"
#include "solver/result_cache.h"
#include "solver/solver.h"

// The program's solver session: the vendor's calls implemented on GLPK, with everything one
// owner's solves share: the result cache and its switch, the counts, the MILP solves' settings,
// counters and kept blocks, and the live handles. A forked worker gets its own copy.
class StandInSession final : public SolverSession {
 public:
  StandInSession() = default;
  ~StandInSession() override;
  StandInSession(const StandInSession&) = delete;
  StandInSession& operator=(const StandInSession&) = delete;

  CPXENVptr CPXopenCPLEX(int* status) override;
  int CPXsetintparam(CPXENVptr env, int param, int value) override;
  CPXLPptr CPXcreateprob(CPXENVptr env, int* status, const char* name) override;
  int CPXreadcopyprob(CPXENVptr env, CPXLPptr lp, const char* filename,
                      const char* filetype) override;
  int CPXmipopt(CPXENVptr env, CPXLPptr lp) override;
  int CPXgetobjval(CPXENVptr env, CPXLPptr lp, double* objval) override;
  int CPXgetx(CPXENVptr env, CPXLPptr lp, double* x, int begin, int end) override;
  int CPXgetcolindex(CPXENVptr env, CPXLPptr lp, const char* name, int* index) override;
  int CPXgetnumcols(CPXENVptr env, CPXLPptr lp) override;
  int CPXfreeprob(CPXENVptr env, CPXLPptr* lp) override;
  int CPXcloseCPLEX(CPXENVptr* env) override;

  void solverSetCacheEnabled(bool enabled) override { cacheEnabled_ = enabled; }
  bool solverCacheEnabled() const override { return cacheEnabled_; }
  int solverAnswersFor(const std::string& modelBytes, int presolve) override;
  int solverExportAnswer(CPXENVptr env, CPXLPptr lp, std::string& answer) override;
  int solverCheckValues(CPXENVptr env, CPXLPptr lp, const double* x, int count, double* objval,
                        std::string& failure) override;
  int solverImportAnswer(const std::string& modelBytes, const std::string& answer) override;
  SolverStats solverStats() const override;

  // Warm solves (on by default): a model whose rows, bounds and kinds (its text after the
  // objective) were solved before starts from what those solves left: a kept problem with its
  // LP basis and the earlier solutions. The answer's objective value is the same either way; a
  // model whose constraint block was not seen before, or every model while this is off, is
  // solved cold, from its text alone.
  void solverSetWarmStart(bool enabled);

  // The MILP solves of the session: their settings, counters and kept blocks.
  MilpSession& milp() { return milp_; }

  // The session's own handles (defined with its calls).
  struct Environment;
  struct Problem;

 private:
  Environment* environment(CPXENVptr env) const;
  Problem* problem(CPXENVptr env, CPXLPptr lp) const;

  bool cacheEnabled_ = true;
  SolverStats stats_{0, 0, 0, 0, 0};
  ResultCache results_;
  MilpSession milp_;
  // Every live handle; a pointer not in these sets is never dereferenced.
  std::unordered_set<const SolverEnvironment*> liveEnvironments_;
  std::unordered_set<const SolverProblem*> liveProblems_;
};
