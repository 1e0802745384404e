#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// A recording stand-in for the solver library, linked in place of the real one: every call is
// appended to `calls` ("CPXsetintparam 1035 0", "CPXgetcolindex Y(0,0,0)", ...), the model file
// is captured when it is read, and the solution is what the test scripts.
struct FakeSolver {
  int readStatus = 0;
  int mipoptStatus = 0;
  int objectiveStatus = 0;  // nonzero: no objective, the output stays untouched
  double objective = 0.0;
  bool solutionAvailable = true;       // CPXgetx fails when false
  std::map<std::string, double> values;  // columns not listed are 0
  std::set<std::string> missingNames;    // CPXgetcolindex fails for these
  std::function<void(const std::string& call)> hook;  // runs at the start of every call

  std::vector<std::string> calls;
  std::vector<std::string> modelsRead;  // bytes of the file at each CPXreadcopyprob
  int openEnvironments = 0;
  int openProblems = 0;
};

extern FakeSolver fakeSolver;

void resetFakeSolver();

// The names looked up with CPXgetcolindex, in call order.
std::vector<std::string> lookedUpNames();
