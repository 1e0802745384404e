#pragma once

// The result cache switch of the solver library (the real one or the fake), which holds for the
// whole process.

#include "solver/solver.h"

// Puts the result cache back as it was when made, whatever the test (or an evaluation it makes)
// sets meanwhile.
class ScopedSolverCache {
 public:
  ScopedSolverCache() : previous_(solverCacheEnabled()) {}
  ~ScopedSolverCache() { solverSetCacheEnabled(previous_); }
  ScopedSolverCache(const ScopedSolverCache&) = delete;
  ScopedSolverCache& operator=(const ScopedSolverCache&) = delete;

 private:
  bool previous_;
};
