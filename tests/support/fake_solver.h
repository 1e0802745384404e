#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "solver/solver.h"

// A solver session for tests, handed in where the program's session would be. Every
// call of the library is recorded ("CPXsetintparam 1035 0", "CPXgetcolindex Y(0,0,0)", ...) and the
// model file is captured when it is read. Each opened environment answers as the next entry of the
// script or, past its end, as `answer`; an objective is either scripted or a hash of the model
// file. Worker processes get a copy of the fake as it stands when they are forked.

// How the solves of one environment come out.
struct FakeAnswer {
  bool openFails = false;    // CPXopenCPLEX returns nullptr, status 1
  bool createFails = false;  // CPXcreateprob returns nullptr
  int readStatus = 0;        // CPXreadcopyprob; a file that cannot be opened gives 1 anyway
  int mipoptStatus = 0;      // CPXmipopt
  int objectiveStatus = 0;   // CPXgetobjval; nonzero leaves the output untouched
  double objective = 0.0;    // unless `hashed`
  // The objective is hashedModelValue of the file read, plus 0.75 to show that callers
  // truncate.
  bool hashed = false;
  int solveMilliseconds = 0;  // CPXmipopt sleeps this long
};

class FakeSolver final : public SolverSession {
 public:
  FakeSolver() = default;
  ~FakeSolver() override;
  FakeSolver(const FakeSolver&) = delete;
  FakeSolver& operator=(const FakeSolver&) = delete;

  // Clears the recording and every setting of the test, and installs `script`; the cache switch
  // stays as its owner set it.
  void reset(std::vector<FakeAnswer> script = {});

  std::vector<FakeAnswer> script;        // environment n answers as script[n]
  FakeAnswer answer;                     // environments past the script answer so
  bool solutionAvailable = true;         // CPXgetx fails when false
  std::map<std::string, double> values;  // column values by name; columns not listed are 0
  std::set<std::string> missingNames;    // CPXgetcolindex fails for these
  std::set<int32_t> noSolutionValues;    // hashed models with these values have no objective
  int32_t killOnValue = -1;  // a hashed model of this value ends the process with SIGKILL
  std::function<void(const std::string& call)> hook;  // runs at the start of every call
  bool recording = true;  // false: `calls` and `modelsRead` stay empty, for thousands of solves

  std::vector<std::string> calls;
  std::vector<std::string> modelsRead;  // the bytes of the file at each CPXreadcopyprob
  size_t environmentsOpened = 0;
  int openEnvironments = 0;
  int openProblems = 0;
  bool cacheEnabled = true;
  long long solved = 0;  // successful CPXmipopt calls, for solverStats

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
  void solverSetCacheEnabled(bool enabled) override;
  bool solverCacheEnabled() const override { return cacheEnabled; }
  int solverAnswersFor(const std::string& modelBytes, int presolve) override;
  int solverExportAnswer(CPXENVptr env, CPXLPptr lp, std::string& answer) override;
  int solverCheckValues(CPXENVptr env, CPXLPptr lp, const double* x, int count, double* objval,
                        std::string& failure) override;
  int solverImportAnswer(const std::string& modelBytes, const std::string& answer) override;
  SolverStats solverStats() const override { return SolverStats{solved, 0}; }

 private:
  void record(const std::string& call);
};

// The calls of one solve that reads, optimises and fetches the objective, in order.
std::vector<std::string> successfulSolveCalls();

// The names `fake` looked up with CPXgetcolindex, in call order.
std::vector<std::string> lookedUpNames(const FakeSolver& fake);

// The value a hashed answer gives a model file with these bytes (0 to 1000002).
int32_t hashedModelValue(const std::string& text);

// An answer with this objective.
FakeAnswer answerWithObjective(double objective);
