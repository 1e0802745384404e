/*
 * Carries the settings' limits over into the rules unchanged.
 */
#include "search/stopping.h"

StoppingRules stoppingRules(const SearchSettings& settings) {
  // Filled by position, so the order must match StoppingRules' fields.
  return StoppingRules{settings.iterations, settings.rejections, settings.timeLimitSeconds};
}
