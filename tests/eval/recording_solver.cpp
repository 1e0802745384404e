/*
 * Defines the solver library's functions so that they log to one global FakeSolver and answer from
 * its script. CPXopenCPLEX picks the period and copies it into the environment it returns, and
 * later calls on that environment take their status, delay or objective from the copy. Opening and
 * freeing move two counters that return to zero when every handle is released. The global has no
 * lock, so calls must not overlap between threads.
 */
#include "eval/recording_solver.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "solver/solver.h"

// Holds its own copy of the period, so a later open or reset does not change what an environment
// already open answers.
struct SolverEnvironment {
  ScriptedPeriod period;
};
struct SolverProblem {
  int unused = 0;
};

FakeSolver fakeSolver;

void resetFakeSolver(std::vector<ScriptedPeriod> script) {
  fakeSolver = FakeSolver{};
  fakeSolver.script = std::move(script);
}

// These strings must match the text the functions below record, down to "null" for a null file
// type, so a change of format belongs in both places.
std::vector<std::string> successfulPeriodCalls() {
  return {"CPXopenCPLEX",
          "CPXsetintparam 1035 0",
          "CPXsetintparam 1067 0",
          "CPXsetintparam 1030 1",
          "CPXcreateprob model.lp",
          "CPXreadcopyprob model.lp null",
          "CPXmipopt",
          "CPXgetobjval",
          "CPXfreeprob",
          "CPXcloseCPLEX"};
}

namespace {
void record(std::string call) { fakeSolver.calls.push_back(std::move(call)); }
}  // namespace

CPXENVptr CPXopenCPLEX(int* status) {
  record("CPXopenCPLEX");
  ScriptedPeriod period;
  // Past the end of the script the default period stays. The index moves on even when the open
  // fails: with one failing period scripted, the first open fails and the second succeeds.
  if (fakeSolver.nextPeriod < fakeSolver.script.size())
    period = fakeSolver.script[fakeSolver.nextPeriod];
  ++fakeSolver.nextPeriod;
  if (period.openFails) {
    *status = 1;
    return nullptr;
  }
  *status = 0;
  ++fakeSolver.openEnvironments;
  return new SolverEnvironment{period};
}

int CPXsetintparam(CPXENVptr env, int param, int value) {
  record("CPXsetintparam " + std::to_string(param) + " " + std::to_string(value));
  return env == nullptr ? 1 : 0;
}

CPXLPptr CPXcreateprob(CPXENVptr env, int* status, const char* name) {
  record(std::string("CPXcreateprob ") + (name ? name : "null"));
  if (env == nullptr || env->period.createFails) {
    *status = 1;
    return nullptr;
  }
  *status = 0;
  ++fakeSolver.openProblems;
  return new SolverProblem{};
}

int CPXreadcopyprob(CPXENVptr env, CPXLPptr lp, const char* filename, const char* filetype) {
  record(std::string("CPXreadcopyprob ") + (filename ? filename : "null") + " " +
         (filetype ? filetype : "null"));
  std::ifstream in(filename ? filename : "", std::ios::binary);
  // Runs before the handle checks, so every call adds one entry; a file that cannot be opened adds
  // an empty string.
  fakeSolver.modelsRead.emplace_back(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
  if (env == nullptr || lp == nullptr) return 1;
  return env->period.readStatus;
}

int CPXmipopt(CPXENVptr env, CPXLPptr lp) {
  record("CPXmipopt");
  if (env == nullptr || lp == nullptr) return 1;
  if (env->period.solveMilliseconds > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(env->period.solveMilliseconds));
  return env->period.mipoptStatus;
}

int CPXgetobjval(CPXENVptr env, CPXLPptr lp, double* objval) {
  record("CPXgetobjval");
  // Any nonzero objectiveStatus comes back as 1, so a scripted 5 returns 1, whereas readStatus and
  // mipoptStatus are returned as scripted.
  if (env == nullptr || lp == nullptr || env->period.objectiveStatus != 0) return 1;
  *objval = env->period.objective;
  return 0;
}

// The evaluation never asks for column values; the fake has none to give.
int CPXgetx(CPXENVptr, CPXLPptr, double*, int begin, int end) {
  record("CPXgetx " + std::to_string(begin) + " " + std::to_string(end));
  return 1;
}

int CPXgetcolindex(CPXENVptr, CPXLPptr, const char* name, int*) {
  record(std::string("CPXgetcolindex ") + (name ? name : "null"));
  return 1;
}

int CPXfreeprob(CPXENVptr, CPXLPptr* lp) {
  record("CPXfreeprob");
  // Nulling the caller's handle below makes a second free of it return 1 here, without a double
  // delete or a second decrement.
  if (lp == nullptr || *lp == nullptr) return 1;
  delete *lp;
  *lp = nullptr;
  --fakeSolver.openProblems;
  return 0;
}

int CPXcloseCPLEX(CPXENVptr* env) {
  record("CPXcloseCPLEX");
  if (env == nullptr || *env == nullptr) return 1;
  delete *env;
  *env = nullptr;
  --fakeSolver.openEnvironments;
  return 0;
}

void solverSetCacheEnabled(bool enabled) {
  record(std::string("solverSetCacheEnabled ") + (enabled ? "true" : "false"));
  fakeSolver.cacheEnabled = enabled;
}

SolverStats solverStats() { return SolverStats{0, 0}; }
