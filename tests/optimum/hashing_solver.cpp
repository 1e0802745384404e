/*
 * Answers the solver library's calls without solving anything: reading a model file hashes its
 * bytes into the problem, optimizing marks it solved, and the objective query returns the hash.
 * Each of these steps fails unless the one before it succeeded, so the order is read, optimize,
 * query. Status 0 means success and 1 failure.
 */
#include "optimum/hashing_solver.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "solver/solver.h"

struct SolverEnvironment {
  int open = 1;
};

struct SolverProblem {
  bool read = false;
  bool solved = false;
  int32_t value = 0;
};

namespace hashing_solver {

std::set<int32_t> noSolutionValues;
int32_t killOnValue = -1;

int32_t valueOfText(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // The remainder is between 0 and 1000002, so it fits int32_t and can't equal the -1 that
  // disables killOnValue. Different texts may still share a value.
  return static_cast<int32_t>(hash % 1000003);
}

}  // namespace hashing_solver

namespace {
// Counts per process: after a fork, a child's solves don't reach the parent's total.
long long solvedCount = 0;
}

CPXENVptr CPXopenCPLEX(int* status) {
  if (status != nullptr) *status = 0;
  return new SolverEnvironment;
}

int CPXsetintparam(CPXENVptr env, int, int) { return env == nullptr ? 1 : 0; }

CPXLPptr CPXcreateprob(CPXENVptr env, int* status, const char*) {
  if (status != nullptr) *status = env == nullptr ? 1 : 0;
  return env == nullptr ? nullptr : new SolverProblem;
}

int CPXreadcopyprob(CPXENVptr env, CPXLPptr lp, const char* filename, const char*) {
  if (env == nullptr || lp == nullptr || filename == nullptr) return 1;
  std::ifstream in(filename, std::ios::binary);
  if (!in) return 1;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  lp->value = hashing_solver::valueOfText(text);
  lp->read = true;
  return 0;
}

int CPXmipopt(CPXENVptr env, CPXLPptr lp) {
  if (env == nullptr || lp == nullptr || !lp->read) return 1;
  // SIGKILL can't be caught, so the process ends without cleanup and this model is never counted.
  if (lp->value == hashing_solver::killOnValue) kill(getpid(), SIGKILL);
  lp->solved = true;
  ++solvedCount;
  return 0;
}

int CPXgetobjval(CPXENVptr env, CPXLPptr lp, double* objval) {
  if (env == nullptr || lp == nullptr || !lp->solved) return 1;
  // CPXmipopt still succeeds for these values; the failure shows only here, with objval left
  // unwritten.
  if (hashing_solver::noSolutionValues.count(lp->value) != 0) return 1;
  // A fraction below one is added to show that the caller truncates.
  *objval = lp->value + 0.75;
  return 0;
}

// A hash has no variables behind it, so looking up their values or indices fails for any
// arguments.
int CPXgetx(CPXENVptr, CPXLPptr, double*, int, int) { return 1; }

int CPXgetcolindex(CPXENVptr, CPXLPptr, const char*, int*) { return 1; }

int CPXfreeprob(CPXENVptr, CPXLPptr* lp) {
  if (lp == nullptr || *lp == nullptr) return 1;
  delete *lp;
  *lp = nullptr;
  return 0;
}

int CPXcloseCPLEX(CPXENVptr* env) {
  if (env == nullptr || *env == nullptr) return 1;
  delete *env;
  *env = nullptr;
  return 0;
}

void solverSetCacheEnabled(bool) {}

SolverStats solverStats() { return SolverStats{solvedCount, 0}; }
