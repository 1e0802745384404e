/*
 * Prices permutation plans by arithmetic on instances whose data leave each product a single
 * machine. The factory function checks the instance and tabulates the flow between machines for
 * each period. Plan costs and swap changes are then computed from that table, the distances and
 * the rearrangement costs, and a swap is priced from the plan as it stands before the exchange.
 */
#include "search/forced_assignment.h"

#include <algorithm>
#include <cstddef>

std::optional<ForcedAssignment> ForcedAssignment::of(const Instance& instance) {
  const size_t machines = static_cast<size_t>(instance.machines);
  const size_t products = static_cast<size_t>(instance.products);
  std::vector<int> productOf(machines, -1);
  for (size_t q = 0; q < products; ++q) {
    int capableMachines = 0;
    for (size_t i = 0; i < machines; ++i) {
      if (instance.capable[i][q] != 1) continue;
      ++capableMachines;
      if (productOf[i] >= 0) return std::nullopt;
      productOf[i] = static_cast<int>(q);
    }
    // No capable machine fails here just as several do, so after this loop each product has a
    // machine of its own and -1 marks the machines without one.
    if (capableMachines != 1) return std::nullopt;
  }
  // A machine in use works at least its product's demand and within its capacities; one without
  // a product may stand idle.
  for (size_t i = 0; i < machines; ++i) {
    if (productOf[i] < 0) continue;
    for (int s = 0; s < instance.periods; ++s) {
      const long long demand =
          instance.demand[static_cast<size_t>(productOf[i])][static_cast<size_t>(s)];
      // The workload is the demand raised to the minimum: demand 50 with minimum 60 and maximum 55
      // is refused, although 50 alone would fit.
      if (std::max<long long>(demand, instance.capacityMin[i]) > instance.capacityMax[i])
        return std::nullopt;
    }
  }
  // Only the transfers are copied into the table; distances and rearrangement costs are read later
  // through the stored pointer, so the instance must outlive the result.
  ForcedAssignment forced(instance);
  forced.flow_.assign(
      static_cast<size_t>(instance.periods),
      std::vector<std::vector<long long>>(machines, std::vector<long long>(machines, 0)));
  for (size_t s = 0; s < static_cast<size_t>(instance.periods); ++s)
    for (size_t i = 0; i < machines; ++i)
      for (size_t k = 0; k < machines; ++k)
        if (i != k && productOf[i] >= 0 && productOf[k] >= 0)
          forced.flow_[s][i][k] = instance.transfer[s][static_cast<size_t>(productOf[i])]
                                                   [static_cast<size_t>(productOf[k])];
  return forced;
}

long long ForcedAssignment::periodCost(const PlanRow& row, int period) const {
  const auto& flow = flow_[static_cast<size_t>(period)];
  const IntMatrix& distance = instance_->distance;
  long long cost = 0;
  for (size_t u = 0; u < row.size(); ++u)
    for (size_t v = 0; v < row.size(); ++v)
      if (u != v)
        cost += flow[static_cast<size_t>(row[u])][static_cast<size_t>(row[v])] * distance[u][v];
  return cost;
}

long long ForcedAssignment::planCost(const LayoutPlan& plan) const {
  long long cost = 0;
  for (size_t s = 0; s < plan.size(); ++s) {
    if (s > 0) cost += transitionCost(plan[s - 1], plan[s], instance_->rearrangementCost);
    cost += periodCost(plan[s], static_cast<int>(s));
  }
  return cost;
}

long long ForcedAssignment::periodSwapChange(const PlanRow& row, int period, int a, int b) const {
  const auto& flow = flow_[static_cast<size_t>(period)];
  const IntMatrix& distance = instance_->distance;
  const size_t ua = static_cast<size_t>(a);
  const size_t ub = static_cast<size_t>(b);
  const auto& flowX = flow[static_cast<size_t>(row[ua])];  // x = the machine on a before
  const auto& flowY = flow[static_cast<size_t>(row[ub])];  // y = the machine on b before
  const size_t x = static_cast<size_t>(row[ua]);
  const size_t y = static_cast<size_t>(row[ub]);
  long long change = 0;
  for (size_t w = 0; w < row.size(); ++w) {
    // Pairs touching neither a nor b keep their cost, and the pair of a and b itself is settled
    // after the loop.
    if (w == ua || w == ub) continue;
    // For example, with flows to z of 2 from x and 5 from y, and distances to w of 4 from a and 1
    // from b, the two pairs cost 2*4 + 5*1 = 13 before and 5*4 + 2*1 = 22 after: a change of 3*3 =
    // 9.
    const size_t z = static_cast<size_t>(row[w]);
    // y takes a's pairs with w and x takes b's, both ways round.
    change += (flowY[z] - flowX[z]) * (distance[ua][w] - distance[ub][w]);
    change += (flow[z][y] - flow[z][x]) * (distance[w][ua] - distance[w][ub]);
  }
  // The pair itself: x and y trade places.
  change += (flowY[x] - flowX[y]) * (distance[ua][ub] - distance[ub][ua]);
  return change;
}

long long ForcedAssignment::swapChange(const LayoutPlan& plan, int first, int last, int a,
                                       int b) const {
  long long change = 0;
  for (int s = first; s <= last; ++s)
    change += periodSwapChange(plan[static_cast<size_t>(s)], s, a, b);
  // Rearrangement changes only at a and b: inside the block each takes the other's changes of
  // machine, at the block's ends they are compared with the rows outside.
  const std::vector<int32_t>& rearrangement = instance_->rearrangementCost;
  const size_t ua = static_cast<size_t>(a);
  const size_t ub = static_cast<size_t>(b);
  for (int s = first + 1; s <= last; ++s) {
    const PlanRow& before = plan[static_cast<size_t>(s - 1)];
    const PlanRow& after = plan[static_cast<size_t>(s)];
    const long long changedA = before[ua] != after[ua] ? 1 : 0;
    const long long changedB = before[ub] != after[ub] ? 1 : 0;
    // With costs 7 at a and 3 at b and a change of machine only at b, the charge goes from 3 to 7,
    // and the formula gives 1*4.
    change += (changedB - changedA) * (rearrangement[ua] - rearrangement[ub]);
  }
  // Just one of the two rows lies in the block, and `plan` still holds it unswapped, so its new
  // machine at a is read from b and the reverse. If the rows hold 1, 2 and 2, 1 at a and b,
  // swapping either one removes both charges.
  const auto boundary = [&](const PlanRow& before, const PlanRow& after, bool afterSwapped) {
    long long was = 0;
    long long now = 0;
    for (int u : {a, b}) {
      const size_t at = static_cast<size_t>(u);
      const size_t other = static_cast<size_t>(u == a ? b : a);
      const int oldBefore = before[at];
      const int oldAfter = after[at];
      const int newBefore = afterSwapped ? before[at] : before[other];
      const int newAfter = afterSwapped ? after[other] : after[at];
      if (oldBefore != oldAfter) was += rearrangement[at];
      if (newBefore != newAfter) now += rearrangement[at];
    }
    return now - was;
  };
  if (first > 0)
    change +=
        boundary(plan[static_cast<size_t>(first - 1)], plan[static_cast<size_t>(first)], true);
  if (last + 1 < static_cast<int>(plan.size()))
    change += boundary(plan[static_cast<size_t>(last)], plan[static_cast<size_t>(last + 1)], false);
  return change;
}
