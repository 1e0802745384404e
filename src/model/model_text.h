#pragma once

// What only the model writer's own files share: the reused plan-independent texts and the
// plan-dependent heads that go before them.

#include <string>

#include "data/instance.h"
#include "plan/plan.h"

// The plan-independent texts of periodConstraintText and threePeriodConstraintText for the
// global instance, built once and reused until the instance changes. The references stay valid
// until the next call of either function with a changed instance. Not for concurrent use from
// several threads.
const std::string& reusedPeriodConstraintText(int period);
const std::string& reusedThreePeriodConstraintText();

// Appends the plan-dependent head of the period-s model to `out`: "MINIMIZE" and the flow cost
// lines. Followed by reusedPeriodConstraintText(period) it is the whole model text.
void appendPeriodObjectiveText(std::string& out, const Instance& data, const LayoutPlan& plan,
                               const PlacementMatrix& x, int period);

// Appends the plan-dependent head of the three-period model to `out`: "MINIMIZE", the flow cost
// lines of all periods and the rearrangement constant line.
void appendThreePeriodObjectiveText(std::string& out, const Instance& data, const LayoutPlan& plan,
                                    const PlacementMatrix& x);
