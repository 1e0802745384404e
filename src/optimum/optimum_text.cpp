#include <cstdio>

#include "optimum/optimum.h"

bool printOptimum(FILE* stream, const OptimumPlan& best, const std::string& dataDigest) {
  std::fprintf(stream, "optimum %lld\n", best.total);
  std::fprintf(stream, "rearrangement %lld\n", best.rearrangement);
  for (size_t s = 0; s < best.period.size(); ++s)
    std::fprintf(stream, "period %zu %d\n", s, best.period[s]);
  printPlanListing(stream, best.plan);
  std::fprintf(stream, "data %s\n", dataDigest.c_str());
  return std::ferror(stream) == 0;
}

