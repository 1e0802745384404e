// The evaluation's run-wide counters, which the report advances; the evaluation itself is not
// linked into the report tests.
#include "eval/evaluate.h"

int evaluationCount = 0;
int milpSolveCount = 0;
double milpSeconds = 0.0;
int bestEverCost = kMaxCost;
LayoutPlan bestEverPlan = zeroPlan();
