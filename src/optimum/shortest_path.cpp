#include <algorithm>
#include <cmath>
#include <numeric>

#include "optimum/optimum.h"

std::vector<PlanRow> permutationRows(int machines) {
  std::vector<PlanRow> all;
  PlanRow row(static_cast<size_t>(machines));
  std::iota(row.begin(), row.end(), 0);
  do {
    all.push_back(row);
  } while (std::next_permutation(row.begin(), row.end()));
  return all;
}

OptimumWork optimumWork(const Instance& data) {
  OptimumWork work;
  work.rows = 1;
  for (int n = 2; n <= data.machines; ++n) work.rows *= n;
  work.periodModels = work.rows * data.periods;
  work.transitionSteps = work.rows * work.rows * (data.periods - 1);
  return work;
}

namespace {

// A count of rows or models as a message gives it: every digit while it is below 2^63, three
// significant ones from there on.
std::string countText(long double count) {
  char text[64];
  if (count < 0x1p63L)
    std::snprintf(text, sizeof text, "%.0Lf", count);
  else
    std::snprintf(text, sizeof text, "%.3Lg", count);
  return text;
}

}  // namespace

bool optimumWithinReach(const OptimumWork& work, std::string& why) {
  // About a few minutes on one machine: two million period models at some tens of microseconds
  // each, 2 x 10^10 steps from one row to the next at a few nanoseconds each.
  constexpr long double kMostPeriodModels = 2000000;
  constexpr long double kMostTransitionSteps = 2e10L;
  if (work.periodModels <= kMostPeriodModels && work.transitionSteps <= kMostTransitionSteps)
    return true;
  char steps[64];
  std::snprintf(steps, sizeof steps, "%.3Lg", work.transitionSteps);
  why = countText(work.rows) + " rows per period make " + countText(work.periodModels) +
        " period models (at most " + countText(kMostPeriodModels) + ") and " + steps +
        " steps from a row to the next (at most 2e+10): more than a few minutes";
  return false;
}

namespace {

// For every row n of a period: the cheapest cost from that row to the last period and the row
// of the next period that starts the lexicographically first cheapest continuation.
struct Stage {
  std::vector<long long> costToEnd;
  std::vector<int> next;
};

// True when candidate (cost, row) beats the best so far: cheaper, or as cheap and earlier in
// lexicographic order. Row order in the table does not matter.
bool better(long long cost, const PlanRow& row, long long bestCost, const PlanRow* bestRow) {
  return bestRow == nullptr || cost < bestCost || (cost == bestCost && row < *bestRow);
}

}  // namespace

bool bestPlanFromTable(const PeriodCostTable& table, const std::vector<int32_t>& rearrangementCost,
                       OptimumPlan& best, const ChangesProgress& progress) {
  const std::vector<PlanRow>& rows = table.rows;
  const int n = static_cast<int>(rows.size());
  const int periods = static_cast<int>(table.cost.size());
  if (n == 0 || periods == 0) return false;
  for (const std::vector<int32_t>& costs : table.cost) {
    if (static_cast<int>(costs.size()) != n) return false;
  }
  for (const PlanRow& row : rows)
    if (row.size() != rearrangementCost.size()) return false;

  // The changes between two rows, computed once when the n x n of them fit in a few megabytes,
  // otherwise as they are needed.
  const bool keepTransitions = static_cast<long long>(n) * n <= 1000000;
  std::vector<long long> transition;
  if (keepTransitions) {
    transition.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        transition[static_cast<size_t>(a) * n + b] =
            transitionCost(rows[a], rows[b], rearrangementCost);
  }
  const auto transitionOf = [&](int a, int b) {
    return keepTransitions ? transition[static_cast<size_t>(a) * n + b]
                           : transitionCost(rows[a], rows[b], rearrangementCost);
  };

  // Backwards from the last period. Every stage keeps, per row, the lexicographically first of
  // its cheapest continuations; choosing forwards from period 0 with the same rule then gives
  // the lexicographically first cheapest plan: its first row is the first row with the least
  // total, and each later row is the first that keeps the total least given the rows before.
  const long long comparedRows = static_cast<long long>(n) * (periods - 1);
  long long rowsDone = 0;
  std::vector<Stage> stages(static_cast<size_t>(periods));
  Stage& last = stages[static_cast<size_t>(periods - 1)];
  last.costToEnd.assign(n, 0);
  last.next.assign(n, -1);
  for (int r = 0; r < n; ++r) last.costToEnd[r] = table.cost[periods - 1][r];
  for (int s = periods - 2; s >= 0; --s) {
    Stage& stage = stages[static_cast<size_t>(s)];
    const Stage& later = stages[static_cast<size_t>(s + 1)];
    stage.costToEnd.assign(n, 0);
    stage.next.assign(n, -1);
    for (int r = 0; r < n; ++r) {
      long long bestCost = 0;
      int bestNext = -1;
      for (int t = 0; t < n; ++t) {
        const long long cost = transitionOf(r, t) + later.costToEnd[t];
        if (better(cost, rows[t], bestCost, bestNext < 0 ? nullptr : &rows[bestNext])) {
          bestCost = cost;
          bestNext = t;
        }
      }
      stage.costToEnd[r] = table.cost[s][r] + bestCost;
      stage.next[r] = bestNext;
      ++rowsDone;
      if (progress) progress(rowsDone, comparedRows);
    }
  }

  int first = -1;
  for (int r = 0; r < n; ++r) {
    if (better(stages[0].costToEnd[r], rows[r], first < 0 ? 0 : stages[0].costToEnd[first],
               first < 0 ? nullptr : &rows[first]))
      first = r;
  }

  OptimumPlan result;
  std::vector<int> chosen(static_cast<size_t>(periods));
  chosen[0] = first;
  for (int s = 1; s < periods; ++s) chosen[s] = stages[s - 1].next[chosen[s - 1]];
  for (int s = 0; s < periods; ++s) {
    result.plan.push_back(rows[chosen[s]]);
    result.period.push_back(table.cost[s][chosen[s]]);
  }
  for (int s = 1; s < periods; ++s) result.rearrangement += transitionOf(chosen[s - 1], chosen[s]);
  result.total = result.rearrangement;
  for (int s = 0; s < periods; ++s) result.total += result.period[s];
  best = result;
  return true;
}
