#include "direct/direct_solve.h"

#include <algorithm>
#include <limits>

#include "direct/maximal_sets.h"
#include "direct/merged_machines.h"
#include "direct/period_search.h"

// Builds the values of every variable from the chosen sets.
class DirectSolutionBuilder {
 public:
  // Returns false when the routing of the choice does not cost `objective` (which would be a
  // fault of the search: the caller then hands the model to the MILP).
  static bool build(const PeriodProblem& problem, const DirectChoice& choice, int64_t objective,
                    DirectSolution& out);
};

namespace {

constexpr int64_t kInfinite = std::numeric_limits<int64_t>::max() / 2;
// The largest objective value the solve takes on; the search's sums stay within 64 bits.
constexpr int64_t kLargestObjective = int64_t(1) << 61;
// Machines and products are bits of one 64-bit mask.
constexpr int kLargestSize = 64;

uint64_t bit(int n) { return uint64_t(1) << n; }

int lowestBit(uint64_t mask) { return __builtin_ctzll(mask); }

bool fitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

std::string machineProduct(int i, int q) {
  return "(" + std::to_string(i) + "," + std::to_string(q) + ")";
}

}  // namespace

bool DirectSolutionBuilder::build(const PeriodProblem& problem, const DirectChoice& choice,
                                  int64_t objective, DirectSolution& out) {
  const int n = problem.machines, p = problem.products;
  out = DirectSolution();
  out.machines_ = n;
  out.products_ = p;
  out.choice_ = choice;
  std::vector<uint64_t> servers(p, 0);
  for (int i = 0; i < n; ++i)
    for (int q = 0; q < p; ++q)
      if ((choice[i] >> q & 1) != 0) servers[q] |= bit(i);

  // Each product pair on its cheapest pair of machines; on a tie one machine for both.
  const size_t pairs = static_cast<size_t>(p) * p;
  out.routeFrom_.assign(pairs, -1);
  out.routeTo_.assign(pairs, -1);
  out.routeAmount_.assign(pairs, 0);
  out.flow_.assign(static_cast<size_t>(n) * n, 0);
  std::vector<uint64_t> carries(n, 0);  // per machine, the products it carries flow for
  __int128 cost = 0;
  for (int q = 0; q < p; ++q)
    for (int r = 0; r < p; ++r) {
      const int64_t amount = problem.transferOf(q, r);
      if (q == r || amount <= 0) continue;
      int64_t cheapest = kInfinite;
      int from = -1, to = -1;
      for (uint64_t a = servers[q]; a != 0; a &= a - 1)
        for (uint64_t b = servers[r]; b != 0; b &= b - 1) {
          const int i = lowestBit(a), k = lowestBit(b);
          const int64_t price = i == k ? 0 : problem.price(i, k);
          if (price < cheapest || (price == cheapest && i == k && from != to)) {
            cheapest = price;
            from = i;
            to = k;
          }
        }
      if (from < 0) return false;
      const size_t pair = static_cast<size_t>(q) * p + r;
      out.routeFrom_[pair] = from;
      out.routeTo_[pair] = to;
      out.routeAmount_[pair] = amount;
      out.flow_[static_cast<size_t>(from) * n + to] += amount;
      carries[from] |= bit(q);
      carries[to] |= bit(r);
      cost += static_cast<__int128>(amount) * cheapest;
    }
  if (cost != objective) return false;

  // A machine keeps the products it carries flow for; any other one it gives up when another
  // machine serves it, the capacities of those still reach its demand, and its own workload
  // stays within its capacity.
  std::vector<uint64_t> served(choice);
  std::vector<int64_t> serverCapacity(p, 0);
  for (int q = 0; q < p; ++q)
    for (uint64_t a = servers[q]; a != 0; a &= a - 1)
      serverCapacity[q] += problem.capacityMax[lowestBit(a)];
  for (int i = 0; i < n; ++i) {
    int64_t load = 0;
    for (int q = 0; q < p; ++q)
      if ((served[i] >> q & 1) != 0) load += problem.demand[q];
    for (uint64_t m = served[i] & ~carries[i]; m != 0; m &= m - 1) {
      const int q = lowestBit(m);
      const int64_t demand = problem.demand[q];
      if ((servers[q] & ~bit(i)) == 0) continue;
      if (serverCapacity[q] - problem.capacityMax[i] < demand) continue;
      if (load - demand > problem.capacityMax[i]) continue;
      served[i] &= ~bit(q);
      servers[q] &= ~bit(i);
      serverCapacity[q] -= problem.capacityMax[i];
      load -= demand;
    }
  }
  out.served_ = served;

  // The least workloads the rows allow: each machine in use at its lower capacity or the demand
  // it serves; then raised, machine by machine, where a product's servers fall short of its
  // demand (block 20) and where all fall short of the period's total demand (block 12), for
  // which machines that serve nothing are taken into use too.
  out.inUse_.assign(n, 0);
  out.workload_.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    if (served[i] == 0) continue;
    int64_t load = 0;
    for (int q = 0; q < p; ++q)
      if ((served[i] >> q & 1) != 0) load += problem.demand[q];
    out.inUse_[i] = 1;
    out.workload_[i] = std::max<int64_t>({0, problem.capacityMin[i], load});
  }
  for (int q = 0; q < p; ++q) {
    int64_t covered = 0;
    for (uint64_t a = servers[q]; a != 0; a &= a - 1) covered += out.workload_[lowestBit(a)];
    for (uint64_t a = servers[q]; a != 0 && covered < problem.demand[q]; a &= a - 1) {
      const int i = lowestBit(a);
      const int64_t raise =
          std::min<int64_t>(problem.capacityMax[i] - out.workload_[i], problem.demand[q] - covered);
      out.workload_[i] += raise;
      covered += raise;
    }
  }
  int64_t totalDemand = 0, total = 0;
  for (int q = 0; q < p; ++q) totalDemand += problem.demand[q];
  for (int i = 0; i < n; ++i) total += out.workload_[i];
  for (int i = 0; i < n && total < totalDemand; ++i) {
    if (!out.inUse_[i]) continue;
    const int64_t raise =
        std::min<int64_t>(problem.capacityMax[i] - out.workload_[i], totalDemand - total);
    out.workload_[i] += raise;
    total += raise;
  }
  for (int i = 0; i < n && total < totalDemand; ++i) {
    const int64_t lowest = std::max<int64_t>(0, problem.capacityMin[i]);
    if (out.inUse_[i] || lowest > problem.capacityMax[i]) continue;
    out.inUse_[i] = 1;
    out.workload_[i] = std::clamp<int64_t>(totalDemand - total, lowest, problem.capacityMax[i]);
    total += out.workload_[i];
  }
  return true;
}

DirectResult solvePeriodDirect(const PeriodProblem& problem, const DirectSettings& settings,
                               const DirectChoice* incumbent) {
  DirectResult result;
  const int n = problem.machines, p = problem.products;
  const auto unproven = [&](std::string reason) {
    result.status = DirectStatus::unproven;
    result.reason = std::move(reason);
    return result;
  };
  const auto infeasible = [&](std::string reason) {
    result.status = DirectStatus::infeasible;
    result.reason = std::move(reason);
    return result;
  };
  if (n < 1 || n > kLargestSize || p < 1 || p > kLargestSize)
    return unproven("the direct evaluator takes 1 to 64 machines and products, not " +
                    std::to_string(n) + " machines and " + std::to_string(p) + " products");
  const size_t nn = static_cast<size_t>(n) * n, np = static_cast<size_t>(n) * p,
               pp = static_cast<size_t>(p) * p;
  if (problem.pairPrice.size() != nn || problem.capable.size() != np ||
      problem.transfer.size() != pp || problem.demand.size() != static_cast<size_t>(p) ||
      problem.capacityMax.size() != static_cast<size_t>(n) ||
      problem.capacityMin.size() != static_cast<size_t>(n))
    return unproven("the sizes of the problem's data do not match its " + std::to_string(n) +
                    " machines and " + std::to_string(p) + " products");

  // Rows that no choice can satisfy: Y(i,q) <= capable below 0, or a product pair whose
  // transfer below 0 is to be routed by flows of at least 0.
  for (int i = 0; i < n; ++i)
    for (int q = 0; q < p; ++q)
      if (problem.capability(i, q) < 0)
        return infeasible("capable" + machineProduct(i, q) + " is " +
                          std::to_string(problem.capability(i, q)) + ": Y" + machineProduct(i, q) +
                          " <= " + std::to_string(problem.capability(i, q)) + " cannot hold");
  int64_t totalTransfer = 0, totalDemand = 0;
  for (int q = 0; q < p; ++q)
    for (int r = 0; r < p; ++r) {
      if (q == r) continue;
      const int32_t amount = problem.transferOf(q, r);
      if (amount < 0)
        return infeasible("the transfer from product " + std::to_string(q) + " to product " +
                          std::to_string(r) + " is " + std::to_string(amount) +
                          ", which flows of at least 0 cannot route");
      totalTransfer += amount;
    }
  for (int q = 0; q < p; ++q) totalDemand += problem.demand[q];
  // The model file writes these totals as 32-bit numbers.
  if (!fitsInt32(totalTransfer))
    return unproven("the total transfer " + std::to_string(totalTransfer) +
                    " does not fit the model's 32-bit right-hand side");
  if (!fitsInt32(totalDemand))
    return unproven("the total demand " + std::to_string(totalDemand) +
                    " does not fit the model's 32-bit right-hand side");
  int64_t largestPrice = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k)
      if (i != k) {
        const int64_t price = problem.price(i, k);
        if (price > kLargestObjective || price < -kLargestObjective)
          return unproven("the objective coefficient of F(" + std::to_string(i) + "," +
                          std::to_string(k) + ") is out of range");
        largestPrice = std::max(largestPrice, price < 0 ? -price : price);
      }
  if (static_cast<__int128>(largestPrice) * totalTransfer > kLargestObjective)
    return unproven("the objective could pass 2^61 in absolute value");

  // The sets each machine may serve: none when it cannot be in use (its capacities leave no
  // workload of at least 0), else the maximal sets of capable products within capacityMax.
  std::vector<int64_t> demand(problem.demand.begin(), problem.demand.end());
  std::vector<std::vector<uint64_t>> sets(n);
  int64_t usableCapacity = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t lowest = std::max<int64_t>(0, problem.capacityMin[i]);
    if (lowest <= problem.capacityMax[i]) {
      usableCapacity += problem.capacityMax[i];
      uint64_t allowed = 0;
      for (int q = 0; q < p; ++q)
        if (problem.capability(i, q) >= 1) allowed |= bit(q);
      if (!maximalProductSets(allowed, demand, problem.capacityMax[i], settings.maxSetsPerMachine,
                              sets[i]))
        return unproven("machine " + std::to_string(i) + " has more than " +
                        std::to_string(settings.maxSetsPerMachine) + " maximal product sets");
    }
    if (sets[i].empty()) sets[i].push_back(0);
    result.stats.maximalSets += static_cast<long long>(sets[i].size());
  }
  // Block 12 holds for every choice when the machines that can be in use reach the total demand
  // at their capacityMax, and for none otherwise.
  if (usableCapacity < totalDemand)
    return infeasible("the machines' capacityMax add up to " + std::to_string(usableCapacity) +
                      ", below the period's total demand " + std::to_string(totalDemand));

  // The machines that no flow pays for, as one machine.
  MergedMachines merged(problem, sets, settings.mergeFreeMachines ? settings.maxSetsPerMachine : 0);
  DirectChoice joined;
  if (merged.merged() && incumbent != nullptr)
    incumbent = merged.joinIncumbent(problem, *incumbent, joined) ? &joined : nullptr;
  result.stats.mergedMachines = merged.members();
  PeriodSearchOutcome found = searchPeriod(problem, settings, std::move(sets),
                                           merged.blockCapacity(problem), incumbent, result.stats);
  result.status = found.status;
  result.reason = found.reason;
  if (found.status != DirectStatus::optimal) return result;
  result.objective = found.objective;
  if (merged.merged()) found.choice = merged.split(found.choice);
  if (found.choice.empty() ||
      !DirectSolutionBuilder::build(problem, found.choice, found.objective, result.solution)) {
    result.status = DirectStatus::unproven;
    result.reason = "the solution found does not cost its bound " + std::to_string(found.objective);
    result.objective = 0;
  }
  return result;
}

int periodWithoutSolution(const Instance& data, std::string& reason) {
  PlanRow row(static_cast<size_t>(data.machines));
  for (int u = 0; u < data.machines; ++u) row[static_cast<size_t>(u)] = u;
  DirectSettings settings;
  settings.maxNodes = 100000;
  for (int s = 0; s < data.periods; ++s) {
    PeriodProblem problem = periodProblem(data, s, row);
    std::fill(problem.pairPrice.begin(), problem.pairPrice.end(), 0);
    const DirectResult result = solvePeriodDirect(problem, settings);
    if (result.status == DirectStatus::infeasible) {
      reason = result.reason;
      return s;
    }
  }
  return -1;
}
