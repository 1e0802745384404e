#pragma once

#include <vector>

#include "solver/glpk/glpk_run.h"
#include "solver/lp/lp_model.h"
#include "solver/milp/solve_settings.h"
#include "solver/presolve/presolve.h"

// GLPK from scratch on a model the stand-in's presolve reduced (internal to src/solver/milp).

namespace milp_detail {

// Whether a finite bound, right-hand side or coefficient of `model` is above 1e6, where GLPK's
// relative tolerances are worth whole units.
bool hasLargeNumbers(const LpModel& model);

// The outcome of a model that the presolve decided by itself: `end`, no message, no bound.
GlpkOutcome solvedByPresolve(GlpkEnd end);

// The ways GLPK solves a presolved model cold: as tuned for these models (unless settings say
// otherwise), with the primal simplex instead of the dual one, or with GLPK's own presolve
// and its defaults (as the tuned way is switched off).
enum class ColdWay { tuned, primal, glpkPresolve };

// The objective `objective` (per original column) on a presolved model, solved cold: GLPK
// from scratch (its own presolve adds nothing after this one; the LP relaxation with the dual
// simplex, or the primal one for ColdWay::primal), branching on the first fractional column;
// a search that passes kColdFirstFractionalNodes nodes that way is run again with GLPK's
// default branching, and one that fails (its LP relaxation past the simplex's iteration limit,
// say) with that and the primal simplex. `reduced` receives the reduced objective
// (minimised), `reducedValues` one value per reduced column and `lpValues` (may be null) the
// LP relaxation's, when the outcome has its bound.
GlpkOutcome solvePresolvedFromScratch(SolveContext& context, const PresolvedModel& presolved,
                                      const std::vector<double>& objective, bool maximize,
                                      std::vector<double>& reduced,
                                      std::vector<double>& reducedValues,
                                      std::vector<double>* lpValues = nullptr,
                                      ColdWay way = ColdWay::tuned);

}  // namespace milp_detail
