#pragma once

#include <memory>

#include "solver/lp/lp_model.h"
#include "solver/lp/model_key.h"
#include "solver/milp/block_pool.h"
#include "solver/milp/solve_result.h"
#include "solver/milp/solve_settings.h"

// Solves `model` with GLPK's branch and cut (MIR cuts on; GLPK's own output only when
// `screenOutput`). With `presolve` the stand-in's own presolve reduces the model first (GLPK's
// presolve, which adds nothing after it, stays off); without it the model goes to GLPK as
// read, GLPK's presolve off too. `blockKey` (may be null) identifies the model's text after its
// objective: a model of a block solved before is solved warm (see below). The result's
// mipoptStatus is 0 when the solve ran, also when it found no solution, and nonzero when GLPK
// could not run it (then `warning` says why). A solution is handed out only after it passed
// checkLpSolution on `model`. One that fails is repaired: its binaries fixed at their rounded
// values, the rest solved again, and the result taken when it passes and is as good. One beyond
// repair is solved once more the other way (with the stand-in's presolve when it was off,
// without it but with GLPK's presolve when it was on), and when that fails too `warning` says
// what broke. With the stand-in's presolve, an answer for a presolved model with numbers above
// 1e6 (capacities, say), where GLPK's tolerances are worth whole units, is taken as optimal
// when the LP bound (by weak duality) proves it; otherwise other paths through branch and cut
// are tried, the objective cut off at the bound first, and the first answer proven or else the
// best is taken.
//
// Warm solves: a few constraint blocks (least recently used first out) keep their presolve, a
// GLPK problem with its last LP basis and the solutions found for them. A model of a kept
// block sets only its objective, re-solves the LP from the basis, and starts branch and cut
// from the cheapest earlier solution under its objective (optimal at once when the LP bound
// proves it). A warm search that passes the node cap, or whose answer for a model with large
// numbers the LP bound does not prove, is dropped and the model solved cold. A model of a
// block not kept is solved cold (presolved, GLPK from scratch), whatever came before; so is
// every model while warm solves are off.
// What the solves keep between models is the session's: its settings, its counters and its
// kept blocks.
class MilpSession;
std::shared_ptr<SolveResult> solveLpModel(MilpSession& session, const LpModel& model, bool presolve,
                                          bool screenOutput, const ModelKey* blockKey = nullptr);

// The MILP solves of one owner (a solver session, a test, a measurement): how presolved models
// are solved, what the solves counted, and the constraint blocks kept for warm solves.
class MilpSession {
 public:
  MilpSession() = default;
  MilpSession(const MilpSession&) = delete;
  MilpSession& operator=(const MilpSession&) = delete;

  // Sets how presolved models are solved; turning warm solves off forgets every kept block.
  void setSettings(const SolveSettings& settings);
  const SolveSettings& settings() const { return settings_; }

  // Counts since the session began.
  const MilpCounters& counters() const { return counters_; }

  // Forgets every kept block (their GLPK problems included).
  void releaseKeptBlocks() { keptBlocks_.clear(); }

 private:
  friend std::shared_ptr<SolveResult> solveLpModel(MilpSession& session, const LpModel& model,
                                                   bool presolve, bool screenOutput,
                                                   const ModelKey* blockKey);
  SolveSettings settings_;
  MilpCounters counters_;
  milp_detail::BlockPool keptBlocks_;
};
