#pragma once

// The model files of a plan: its models' texts written to disk for the solver to read.

#include <functional>
#include <string>

#include "data/constants.h"
#include "model/model_text.h"
#include "plan/plan.h"

// Writes the period-s model to `path`. Returns false, with a message on standard error, when the
// file cannot be created or fully written; no partial file is left under that name then.
bool writePeriodModel(ModelTexts& texts, const LayoutPlan& plan, int period,
                      const char* path = kModelFileName);

// Called with the text of a model file in consecutive parts, as they are written.
using ModelTextReader = std::function<void(const std::string& part)>;

// Writes the model of the whole plan to `path`; fails as writePeriodModel does. `reader`, when
// given, sees every part of the text once it is written, so that a caller can read the model
// without holding it or reading the file back.
bool writePlanModel(ModelTexts& texts, const LayoutPlan& plan, const char* path = kModelFileName,
                    const ModelTextReader& reader = nullptr);
