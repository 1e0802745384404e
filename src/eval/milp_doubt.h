#pragma once

#include "data/instance.h"

// Where the MILP solver's verdict on a period model needs the direct evaluator's word.

// Whether the MILP's verdict that the period-`period` model of `data` has no solution is in
// doubt: the model holds a capacity, a demand, a transfer or a sum of them above 1e6 in absolute
// value, where GLPK's relative tolerances (near 1e-7) are worth whole units, so that it may take
// a feasible model as infeasible. The direct evaluator decides such a model in exact integers.
bool milpNoSolutionInDoubt(const Instance& data, int period);
