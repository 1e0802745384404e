#pragma once

#include <string>
#include <vector>

// A recording stand-in for the solver library: every call of solver/solver.h is appended to
// `fakeSolver.calls`, and each opened environment plays the next scripted period (an unscripted
// one succeeds with objective 0). The model file is captured when it is read.

struct ScriptedPeriod {
  bool openFails = false;    // CPXopenCPLEX returns nullptr
  bool createFails = false;  // CPXcreateprob returns nullptr
  int readStatus = 0;        // CPXreadcopyprob
  int mipoptStatus = 0;      // CPXmipopt
  int objectiveStatus = 0;   // CPXgetobjval; nonzero leaves the output untouched
  double objective = 0.0;
  int solveMilliseconds = 0;  // CPXmipopt sleeps this long
};

struct FakeSolver {
  std::vector<ScriptedPeriod> script;
  size_t nextPeriod = 0;
  std::vector<std::string> calls;
  std::vector<std::string> modelsRead;  // the bytes of each file handed to CPXreadcopyprob
  int openEnvironments = 0;
  int openProblems = 0;
  bool cacheEnabled = true;
};

extern FakeSolver fakeSolver;

// Clears the recording and installs `script`.
void resetFakeSolver(std::vector<ScriptedPeriod> script = {});

// The calls of one fully successful period, in order.
std::vector<std::string> successfulPeriodCalls();
