#include <algorithm>
#include <numeric>

#include "optimum/optimum.h"

const std::vector<PlanRow>& permutationRows() {
  static const std::vector<PlanRow> rows = [] {
    std::vector<PlanRow> all;
    PlanRow row;
    std::iota(row.begin(), row.end(), 0);
    do {
      all.push_back(row);
    } while (std::next_permutation(row.begin(), row.end()));
    return all;
  }();
  return rows;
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

bool bestPlanFromTable(const PeriodCostTable& table, const int32_t (&rearrangementCost)[kMachines],
                       OptimumPlan& best) {
  const std::vector<PlanRow>& rows = table.rows;
  const int n = static_cast<int>(rows.size());
  if (n == 0) return false;
  for (const std::vector<int32_t>& costs : table.cost) {
    if (static_cast<int>(costs.size()) != n) return false;
  }

  std::vector<std::vector<long long>> transition(n, std::vector<long long>(n));
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b)
      transition[a][b] = transitionCost(rows[a], rows[b], rearrangementCost);
  }

  // Backwards from the last period. Every stage keeps, per row, the lexicographically first of
  // its cheapest continuations; choosing forwards from period 0 with the same rule then gives
  // the lexicographically first cheapest plan: its first row is the first row with the least
  // total, and each later row is the first that keeps the total least given the rows before.
  std::array<Stage, kPeriods> stages;
  stages[kPeriods - 1].costToEnd.assign(n, 0);
  stages[kPeriods - 1].next.assign(n, -1);
  for (int r = 0; r < n; ++r) stages[kPeriods - 1].costToEnd[r] = table.cost[kPeriods - 1][r];
  for (int s = kPeriods - 2; s >= 0; --s) {
    Stage& stage = stages[s];
    const Stage& later = stages[s + 1];
    stage.costToEnd.assign(n, 0);
    stage.next.assign(n, -1);
    for (int r = 0; r < n; ++r) {
      long long bestCost = 0;
      int bestNext = -1;
      for (int t = 0; t < n; ++t) {
        const long long cost = transition[r][t] + later.costToEnd[t];
        if (better(cost, rows[t], bestCost, bestNext < 0 ? nullptr : &rows[bestNext])) {
          bestCost = cost;
          bestNext = t;
        }
      }
      stage.costToEnd[r] = table.cost[s][r] + bestCost;
      stage.next[r] = bestNext;
    }
  }

  int first = -1;
  for (int r = 0; r < n; ++r) {
    if (better(stages[0].costToEnd[r], rows[r], first < 0 ? 0 : stages[0].costToEnd[first],
               first < 0 ? nullptr : &rows[first]))
      first = r;
  }

  OptimumPlan result;
  std::array<int, kPeriods> chosen{};
  chosen[0] = first;
  for (int s = 1; s < kPeriods; ++s) chosen[s] = stages[s - 1].next[chosen[s - 1]];
  for (int s = 0; s < kPeriods; ++s) {
    result.plan[s] = rows[chosen[s]];
    result.period[s] = table.cost[s][chosen[s]];
  }
  for (int s = 1; s < kPeriods; ++s) result.rearrangement += transition[chosen[s - 1]][chosen[s]];
  result.total = result.rearrangement;
  for (int s = 0; s < kPeriods; ++s) result.total += result.period[s];
  best = result;
  return true;
}
