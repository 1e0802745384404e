#include <cstdio>

#include "optimum/optimum.h"

bool printOptimum(FILE* stream, const OptimumPlan& best) {
  std::fprintf(stream, "optimum %lld\n", best.total);
  std::fprintf(stream, "rearrangement %lld\n", best.rearrangement);
  for (int s = 0; s < kPeriods; ++s) std::fprintf(stream, "period %d %d\n", s, best.period[s]);
  printPlanListing(stream, best.plan);
  return std::ferror(stream) == 0;
}
