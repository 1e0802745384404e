#pragma once

#include <memory>
#include <string>
#include <vector>

#include "solver/glpk/glpk_run.h"
#include "solver/lp/lp_model.h"
#include "solver/milp/solve_result.h"
#include "solver/milp/solve_settings.h"

// The answer of a GLPK run as a result: checked against the model, repaired when it breaks
// the check, and proven by the LP bound (internal to src/solver/milp).

namespace milp_detail {

// A result without a solution: CPXmipopt's `mipoptStatus` and the line for standard error.
std::shared_ptr<SolveResult> noSolution(int mipoptStatus, std::string warning);

// Every integer point has an integer objective value: integer coefficients on integer
// columns only.
bool integralObjective(const LpModel& reduced, const std::vector<double>& objective);

// An objective value as minimised: negated for a maximised model.
double minimised(const LpModel& model, double objective);

// The largest objective value (minimised) that the lower bound `bound` proves optimal: with an
// integral objective the least integer not below it, else the bound itself, either with a
// margin for the sums of the bound.
double provenUpTo(const LpModel& model, double bound);

// What the model's objective (minimised) adds to the reduced objective `reduced` of a run on a
// presolved model: a constant, which the run's own solution gives (`reducedValues`, and
// `values` after postsolve).
double reducedObjectiveOffset(const LpModel& model, const std::vector<double>& reduced,
                              const std::vector<double>& reducedValues,
                              const std::vector<double>& values);

// The result of a GLPK run whose `values` are those of the model's columns: checked against
// the model before it is handed out, and repaired when it breaks the check. `untrustworthy`
// tells whether the values broke the check beyond repair; `checked` (may be null) receives
// the checked values.
std::shared_ptr<SolveResult> checkedResult(SolveContext& context, const LpModel& model,
                                           const GlpkOutcome& outcome, std::vector<double>& values,
                                           bool& untrustworthy, std::vector<double>* checked);

// Whether the solution of `result` is proven optimal by the LP bound `bound` (minimised), or
// was replaced by one that is: the LP relaxation's solution `lpValues` (all columns), repaired
// as a refused solution is. With large capacities the relaxation of the period models is as
// good as their integer optimum, so that its rounding reaches the bound where branch and cut,
// misled by its tolerances, stopped above it.
bool provenOrRounded(SolveContext& context, const LpModel& model, double bound,
                     std::vector<double>& lpValues, std::shared_ptr<SolveResult>& result,
                     std::vector<double>* checked);

}  // namespace milp_detail
