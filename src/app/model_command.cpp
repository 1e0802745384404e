/*
 * Writes the model of a plan to kModelFileName, for one period or, when the period is negative,
 * for all.
 */
#include "app/commands.h"
#include "io/io.h"
#include "model/model_writer.h"

int modelCommand(const ModelOptions& options, const Instance& instance) {
  ModelTexts texts(instance);
  const PlacementMatrix x = buildPlacementMatrix(options.plan);
  const bool written =
      options.period >= 0
          ? writePeriodModel(texts, options.plan, x, options.period, kModelFileName)
          : writeThreePeriodModel(texts, options.plan, x, kModelFileName);
  // Output is checked first, so its failure is reported even when the model was not written.
  return standardOutputWritten("mlayout model") && written ? 0 : 1;
}
