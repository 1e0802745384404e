/*
 * Prints an optimum as keyword lines around the plan listing, checking for write errors once at
 * the end.
 */
#include <cstdio>

#include "formats/result_formats.h"
#include "optimum/optimum.h"

bool printOptimum(FILE* stream, const OptimumPlan& best, const std::string& dataDigest) {
  std::fprintf(stream, "%s %lld\n", kOptimumWord, best.total);
  std::fprintf(stream, "%s %lld\n", kOptimumRearrangementWord, best.rearrangement);
  for (size_t s = 0; s < best.period.size(); ++s)
    std::fprintf(stream, "%s %zu %d\n", kOptimumPeriodWord, s, best.period[s]);
  printPlanListing(stream, best.plan);
  std::fprintf(stream, "%s %s\n", kOptimumDataWord, dataDigest.c_str());
  // The error flag stays set, so this one test covers every write above.
  return std::ferror(stream) == 0;
}
