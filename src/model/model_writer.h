#pragma once

#include <string>

#include "data/constants.h"
#include "data/instance.h"
#include "plan/plan.h"

// The plan's rearrangement cost: for both period changes (0 to 1, 1 to 2) and every location
// whose machine changes, rearrangementCost[location] of the instance; saturates at the 32-bit
// limits.
int rearrangementConstant(const PlacementMatrix& x);

// Returns the exact text of the period-s model of the plan (the bytes writePeriodModel writes).
std::string periodModelText(const LayoutPlan& plan, const PlacementMatrix& x, int period);

// Returns the exact text of the three-period model of the plan.
std::string threePeriodModelText(const LayoutPlan& plan, const PlacementMatrix& x);

// Writes the period-s model to `path`. Returns false, with a message on standard error, when the
// file cannot be created or fully written; no partial file is left under that name then.
bool writePeriodModel(const LayoutPlan& plan, const PlacementMatrix& x, int period,
                      const char* path = kModelFileName);

// Writes the three-period model to `path`; fails as writePeriodModel does.
bool writeThreePeriodModel(const LayoutPlan& plan, const PlacementMatrix& x,
                           const char* path = kModelFileName);

// The plan-independent text of the period-s model ("SUBJECT TO" to "END") for `data`, built
// afresh; empty for a period outside 0..2.
std::string periodConstraintText(const Instance& data, int period);

// The plan-independent text of the three-period model for `data` (from the empty line after the
// constant to "END"), built afresh.
std::string threePeriodConstraintText(const Instance& data);

// The same texts for the global instance, built once and reused until the instance changes.
// The references stay valid until the next call of either function with a changed instance.
// Not for concurrent use from several threads.
const std::string& reusedPeriodConstraintText(int period);
const std::string& reusedThreePeriodConstraintText();

// Appends the plan-dependent head of the period-s model to `out`: "MINIMIZE" and the flow cost
// lines. Followed by reusedPeriodConstraintText(period) it is the whole model text.
void appendPeriodObjectiveText(std::string& out, const LayoutPlan& plan, const PlacementMatrix& x,
                               int period);

// Appends the plan-dependent head of the three-period model to `out`: "MINIMIZE", the flow cost
// lines of all periods and the rearrangement constant line.
void appendThreePeriodObjectiveText(std::string& out, const LayoutPlan& plan,
                                    const PlacementMatrix& x);
