/*
 * Implements the solver's entry points on top of the global fakeSolver, so that nothing is really
 * solved. The CPX functions record their call first and then answer from the scripted fields. A
 * problem object keeps the names looked up on it, which lets CPXgetx turn an index back into a
 * name and find its scripted value. The open counters rise on open and create and fall on a
 * successful close or free, so a test can see whether the two sides balance.
 */
#include "report/fake_solver.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "solver/solver.h"

FakeSolver fakeSolver;

struct SolverEnvironment {};
struct SolverProblem {
  std::vector<std::string> columns;  // by index, as looked up
};

namespace {
SolverEnvironment theEnvironment;

void record(const std::string& call) {
  // The hook runs before the call is stored, so a hook that looks at `calls` finds only the
  // earlier ones.
  if (fakeSolver.hook) fakeSolver.hook(call);
  fakeSolver.calls.push_back(call);
}
}  // namespace

void resetFakeSolver() { fakeSolver = FakeSolver{}; }

std::vector<std::string> lookedUpNames() {
  std::vector<std::string> names;
  const std::string prefix = "CPXgetcolindex ";
  for (const std::string& call : fakeSolver.calls)
    if (call.rfind(prefix, 0) == 0) names.push_back(call.substr(prefix.size()));
  return names;
}

CPXENVptr CPXopenCPLEX(int* status) {
  record("CPXopenCPLEX");
  ++fakeSolver.openEnvironments;
  *status = 0;
  return &theEnvironment;
}

int CPXsetintparam(CPXENVptr, int param, int value) {
  record("CPXsetintparam " + std::to_string(param) + " " + std::to_string(value));
  return 0;
}

CPXLPptr CPXcreateprob(CPXENVptr, int* status, const char* name) {
  record(std::string("CPXcreateprob ") + name);
  ++fakeSolver.openProblems;
  *status = 0;
  return new SolverProblem;
}

int CPXreadcopyprob(CPXENVptr, CPXLPptr, const char* filename, const char* filetype) {
  record(std::string("CPXreadcopyprob ") + filename + (filetype == nullptr ? " null" : " type"));
  std::ifstream in(filename, std::ios::binary);
  // A file that cannot be opened is stored as an empty string, so there is still one entry per
  // read call.
  fakeSolver.modelsRead.emplace_back(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
  return fakeSolver.readStatus;
}

int CPXmipopt(CPXENVptr, CPXLPptr) {
  record("CPXmipopt");
  return fakeSolver.mipoptStatus;
}

int CPXgetobjval(CPXENVptr, CPXLPptr, double* objval) {
  record("CPXgetobjval");
  if (fakeSolver.objectiveStatus != 0) return fakeSolver.objectiveStatus;
  *objval = fakeSolver.objective;
  return 0;
}

int CPXgetx(CPXENVptr, CPXLPptr lp, double* x, int begin, int end) {
  record("CPXgetx " + std::to_string(begin) + " " + std::to_string(end));
  // Only one column can be read per call, so `begin` and `end` must be the same index.
  if (!fakeSolver.solutionAvailable || lp == nullptr || begin != end || begin < 0 ||
      begin >= static_cast<int>(lp->columns.size()))
    return 1;
  const auto value = fakeSolver.values.find(lp->columns[begin]);
  *x = value == fakeSolver.values.end() ? 0.0 : value->second;
  return 0;
}

int CPXgetcolindex(CPXENVptr, CPXLPptr lp, const char* name, int* index) {
  record(std::string("CPXgetcolindex ") + name);
  if (lp == nullptr || fakeSolver.missingNames.count(name) != 0) return 1;
  // Indices follow lookup order: the first name found gets 0, the next 1. A name looked up twice
  // gets two indices that lead to the same value.
  lp->columns.emplace_back(name);
  *index = static_cast<int>(lp->columns.size()) - 1;
  return 0;
}

int CPXfreeprob(CPXENVptr, CPXLPptr* lp) {
  record("CPXfreeprob");
  // Freeing sets the caller's pointer to null, so a second free returns 1 and leaves the counter
  // alone.
  if (*lp == nullptr) return 1;
  delete *lp;
  *lp = nullptr;
  --fakeSolver.openProblems;
  return 0;
}

int CPXcloseCPLEX(CPXENVptr* env) {
  record("CPXcloseCPLEX");
  if (*env == nullptr) return 1;
  *env = nullptr;
  --fakeSolver.openEnvironments;
  return 0;
}

void solverSetCacheEnabled(bool) {}

SolverStats solverStats() { return SolverStats{0, 0}; }
