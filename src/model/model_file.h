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

// Called with the text of a plan model in parts as they are built: part 0 the head (the
// objective), then the parts of appendPlanConstraintPart in order (numbered from 1), each with
// the section its first line belongs to; the text held whole is one part 1 that starts outside
// every section. Calls for different parts may come at once, from several threads.
using ModelPartReader =
    std::function<void(const std::string& part, int number, ModelSection section)>;

// Writes the model of the whole plan to `path`; fails as writePeriodModel does. `reader`, when
// given, reads every part of the text, so that a caller can read the model without holding it
// or reading the file back.
bool writePlanModel(ModelTexts& texts, const LayoutPlan& plan, const char* path = kModelFileName,
                    const ModelPartReader& reader = nullptr);
