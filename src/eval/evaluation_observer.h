#pragma once

#include "plan/plan.h"

struct EvaluationState;

// What the run keeps of the plans its evaluation costs (the time log, the best-ever plan):
// told by Evaluation::evaluatePlan of each plan it costed, in the order the observers were
// added; the evaluation itself keeps no record and writes nothing on the console.
class EvaluationObserver {
 public:
  virtual ~EvaluationObserver() = default;
  // `plan` was costed `cost` (kMaxCost when a period had no objective value) in `seconds`. May
  // advance the run's `state`: its best-ever plan, its logged durations; an observer that cannot
  // keep its record sets what stops the run (state.stopped()), and the observers after it are
  // not told.
  virtual void planCosted(const LayoutPlan& plan, int cost, double seconds,
                          EvaluationState& state) = 0;
};
