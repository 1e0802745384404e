#pragma once

#include <string>
#include <vector>

#include "solver/lp/lp_model.h"

// The check every solution passes before the solver hands it out.

// Checks `values` (one per column) against `model`: every integer column within 1e-5 of an
// integer, to which it is rounded in `values`; then the bounds and every row. Returns "" when
// all hold, else one line naming the first that fails; sets `objective` to the objective value
// of the rounded values when all hold.
std::string checkLpSolution(const LpModel& model, std::vector<double>& values, double& objective);

namespace milp_detail {

// The objective value of `values` (one per column) under `model`'s objective.
double objectiveOf(const LpModel& model, const std::vector<double>& values);

}  // namespace milp_detail
