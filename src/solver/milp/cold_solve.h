#pragma once

#include <memory>
#include <vector>

#include "solver/lp/lp_model.h"
#include "solver/milp/solve_result.h"
#include "solver/milp/solve_settings.h"

// Cold solves: a model from its text alone, as read or presolved (internal to
// src/solver/milp).

namespace milp_detail {

// The model as read, straight to GLPK (with GLPK's own presolve when `glpkPresolve`), its
// answer checked and repaired; `untrustworthy` tells whether it broke the check beyond repair
// and `checked` (may be null) receives the checked values.
std::shared_ptr<SolveResult> solveAsRead(SolveContext& context, const LpModel& model,
                                         bool glpkPresolve, bool& untrustworthy,
                                         std::vector<double>* checked = nullptr);

// A cold solve with the stand-in's presolve: of the model itself, from scratch, so that the
// answer depends on the model's text alone. When the presolved model has large numbers, an
// answer that the LP bound does not prove (nor a rounding of the LP solution reach it), or no
// solution at all, is followed by other paths through branch and cut: with the objective cut
// off at the bound (branch and cut then looks only for a point that reaches it), with the
// primal simplex for the LP relaxation, then the model as read with GLPK's presolve. The
// first answer proven is taken, else the best.
std::shared_ptr<SolveResult> solvePresolvedCold(SolveContext& context, const LpModel& model,
                                                bool& untrustworthy, std::vector<double>* checked);

}  // namespace milp_detail
