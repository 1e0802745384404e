#include <string>

#include "app/commands.h"
#include "eval/evaluation.h"
#include "io/io.h"
#include "model/model_file.h"
#include "plan/cost_bound.h"

int modelCommand(const ModelOptions& options, const Instance& instance) {
  // Beyond the size of period model the program writes, with or without --period.
  std::string why;
  if (!milpModelWithinReach(instance, why)) {
    reportError("mlayout model: %s", why.c_str());
    return 1;
  }
  // A model whose objective could pass 32 bits is no model of the program's costs.
  const std::string refusal = planCostRefusal(instance, options.plan, "mlayout model");
  if (!refusal.empty()) {
    reportError("%s", refusal.c_str());
    return 1;
  }
  ModelTexts texts(instance);
  const bool written = options.period >= 0
                           ? writePeriodModel(texts, options.plan, options.period, kModelFileName)
                           : writePlanModel(texts, options.plan, kModelFileName);
  return standardOutputWritten("mlayout model") && written ? 0 : 1;
}
