#pragma once

// The model files of a plan: its models' texts written to disk for the solver to read.

#include "data/constants.h"
#include "model/model_text.h"
#include "plan/plan.h"

// Writes the period-s model to `path`. Returns false, with a message on standard error, when the
// file cannot be created or fully written; no partial file is left under that name then.
bool writePeriodModel(ModelTexts& texts, const LayoutPlan& plan, int period,
                      const char* path = kModelFileName);

// Writes the model of the whole plan to `path`; fails as writePeriodModel does.
bool writePlanModel(ModelTexts& texts, const LayoutPlan& plan, const char* path = kModelFileName);
