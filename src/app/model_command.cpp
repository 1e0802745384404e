#include "app/commands.h"
#include "data/instance.h"
#include "io/io.h"
#include "model/model_writer.h"

int modelCommand(const ModelOptions& options) {
  // The reader names the file and the reason of a refusal itself.
  if (readInstance(options.dataPath) != ReadStatus::ok) return 1;

  const PlacementMatrix x = buildPlacementMatrix(options.plan);
  const bool written = options.period >= 0
                           ? writePeriodModel(options.plan, x, options.period, kModelFileName)
                           : writeThreePeriodModel(options.plan, x, kModelFileName);
  return standardOutputWritten("mlayout model") && written ? 0 : 1;
}
