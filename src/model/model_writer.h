#pragma once

#include <string>

#include "data/constants.h"
#include "data/instance.h"
#include "plan/plan.h"

// The rearrangement cost of the plan whose placement matrix is `x` (as buildPlacementMatrix
// gives it): transitionCost of the instance over both period changes (0 to 1, 1 to 2);
// saturates at the 32-bit limits.
int rearrangementConstant(const PlacementMatrix& x);

// Returns the exact text of the period-s model of the plan (the bytes writePeriodModel writes):
// "MINIMIZE" and the flow cost lines of the plan's row s, then periodConstraintText of the
// instance. Plans with the same row s have the same period-s model.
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
