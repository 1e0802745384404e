#pragma once

// What only the evaluation's own files share.

#include "plan/plan.h"

// True when every entry of the plan is a machine number (0 to 5); rows may repeat machines, as
// the re-sequencing's unfinished candidates do.
bool hasMachineNumbersOnly(const LayoutPlan& plan);

// The presolve setting of every solve that solveModelFile makes.
constexpr int kSolvePresolve = 1;
