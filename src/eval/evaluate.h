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

// What solving the three period models of one plan gave.
struct PlanCost {
  int total;              // rearrangement + the period optima, at most kMaxCost; kMaxCost
                          // unless complete
  int rearrangement;      // the plan's rearrangement cost
  int period[kPeriods];   // truncated optimum of each period, at most kMaxCost (0 if unsolved)
  bool solved[kPeriods];  // the period's model gave an objective value
  bool complete;          // every period gave one
};

// Writes and solves the three period models of `plan` ("model.lp" is left holding period 2)
// and returns their costs. For a period without an objective value prints one line on standard
// error naming the period and the reason. Touches no counter, best-ever state or time log.
PlanCost costPlan(const LayoutPlan& plan);

// The cost contribution of a solver objective value: truncated toward zero, clamped to the
// 32-bit range.
int truncateObjective(double objective);
