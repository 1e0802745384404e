#pragma once

#include "data/constants.h"
#include "plan/plan.h"

// Run-wide evaluation state. evaluatePlan advances the counters; the driver resets them per
// replication. bestEverCost / bestEverPlan span the whole run and are written only here.
extern int evaluationCount;
extern int milpSolveCount;
extern double milpSeconds;
extern int bestEverCost;        // starts at kMaxCost
extern LayoutPlan bestEverPlan; // starts as the zero plan

// The cost of a plan: rearrangement cost plus the truncated optimum of each period's model.
// Solves three models, counts, logs the duration to "Fitness_Time.xls" and records a new
// best-ever plan. A period without an objective value makes the cost kMaxCost.
int evaluatePlan(LayoutPlan plan);
