#pragma once

#include <cstdint>
#include <set>
#include <string>

// A stand-in for the solver library whose "optimum" of a model is a hash of the model file's
// bytes, so that every model gets its own reproducible value without a real solve. It can be
// told to fail or to end the process on chosen values. Set these before work is forked off:
// worker processes inherit them.
namespace hashing_solver {

// The value the fake reports for a model file with these bytes.
int32_t valueOfText(const std::string& text);

// Models whose value is in this set have no solution (CPXgetobjval fails).
extern std::set<int32_t> noSolutionValues;
// A model with this value kills the solving process with SIGKILL; -1 for none.
extern int32_t killOnValue;

}  // namespace hashing_solver
