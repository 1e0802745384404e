#pragma once

// The plan-dependent heads of the models, which go before their plan-independent texts: what
// tells one plan's model from another's.

#include <string>

#include "data/instance.h"
#include "plan/plan.h"

// Appends the plan-dependent head of the period-s model to `out`: "MINIMIZE" and the flow cost
// lines. Followed by periodConstraintText of the period it is the whole model text.
void appendPeriodObjectiveText(std::string& out, const Instance& data, const LayoutPlan& plan,
                               const PlacementMatrix& x, int period);

// Appends the plan-dependent head of the model of a whole plan to `out`: "MINIMIZE", the flow
// cost lines of all periods and the rearrangement constant line.
void appendThreePeriodObjectiveText(std::string& out, const Instance& data, const LayoutPlan& plan,
                                    const PlacementMatrix& x);
