#include "direct/direct_solve.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

#include "direct/maximal_sets.h"

// Builds the values of every variable from the chosen sets.
class DirectSolutionBuilder {
 public:
  // Returns false when the routing of the choice does not cost `objective` (which would be a
  // fault of the search: the caller then hands the model to the MILP).
  static bool build(const PeriodProblem& problem, const DirectChoice& choice, int64_t objective,
                    DirectSolution& out);
};

namespace {

// Larger than any objective value the solve accepts (at most 2^62 in absolute value), so that
// sums of it with one objective value cannot overflow.
constexpr int64_t kInfinite = std::numeric_limits<int64_t>::max() / 2;
constexpr int64_t kLargestObjective = int64_t(1) << 62;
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

// The search state of one node. With A(q) the machines that may still serve product q (a
// decided machine only the products of its set, an undecided one those of any of its sets):
//   available[q]    A(q)
//   compatible[e]   machines that may serve both products of pair e: a decided machine when its
//                   set holds both, an undecided one when one of its sets does
//   capacitySum[q]  sum of capacityMax over A(q): the most that block 20 can reach
//   columnMin[q*N+k] min over i in A(q), i != k, of price(i,k)
//   pairMin[e]      the cheapest pair (i, k) with i in A(q), k in A(r): 0 when one compatible
//                   machine can take both, otherwise the least columnMin[q*N+k] over k in A(r)
//   bound           sum over pairs e of transfer(e) x pairMin[e]
// Every later choice only removes machines from A and from compatible, so each pairMin and
// the bound only grow towards the cost of the choice at the leaf, where they are that cost.
// A node is stored as two rows of 64-bit words, copied whole into the child.
struct Layout {
  int machines = 0, products = 0, pairs = 0;
  size_t maskWords = 0, valueWords = 0;
  size_t columnMinAt = 0, pairMinAt = 0, boundAt = 0;

  Layout(int n, int p, int e) : machines(n), products(p), pairs(e) {
    maskWords = static_cast<size_t>(p) + e;
    columnMinAt = static_cast<size_t>(p);
    pairMinAt = columnMinAt + static_cast<size_t>(p) * n;
    boundAt = pairMinAt + e;
    valueWords = boundAt + 1;
  }
};

struct Node {
  uint64_t* mask;
  int64_t* value;
  const Layout* layout;

  uint64_t& available(int q) const { return mask[q]; }
  uint64_t& compatible(int e) const { return mask[layout->products + e]; }
  int64_t& capacitySum(int q) const { return value[q]; }
  int64_t& columnMin(int q, int k) const {
    return value[layout->columnMinAt + static_cast<size_t>(q) * layout->machines + k];
  }
  int64_t& pairMin(int e) const { return value[layout->pairMinAt + e]; }
  int64_t& bound() const { return value[layout->boundAt]; }
};

class Search {
 public:
  Search(const PeriodProblem& problem, const DirectSettings& settings,
         std::vector<std::vector<uint64_t>> sets, DirectResult& result);
  void run(const DirectChoice* incumbent);

 private:
  Node node(size_t level) {
    return Node{&masks_[level * layout_.maskWords], &values_[level * layout_.valueWords],
                &layout_};
  }
  void copyNode(const Node& from, const Node& to) const {
    std::memcpy(to.mask, from.mask, layout_.maskWords * sizeof(uint64_t));
    std::memcpy(to.value, from.value, layout_.valueWords * sizeof(int64_t));
  }
  bool initialNode(const Node& at);
  int64_t cheapestPair(const Node& at, int e) const;
  bool decide(const Node& at, int machine, uint64_t set) const;
  bool tryIncumbent(const DirectChoice& incumbent);
  bool prepareRoot();
  void branch(int depth);
  void finish();

  const PeriodProblem& problem_;
  const DirectSettings& settings_;
  DirectResult& result_;
  const int machines_, products_;
  std::vector<std::vector<uint64_t>> sets_;  // per machine, its maximal sets
  std::vector<uint64_t> reach_;              // per machine, the union of its sets
  std::vector<int64_t> offPrice_;            // price(i,k), kInfinite on the diagonal
  std::vector<int64_t> demand_, capacityMax_;
  std::vector<int> pairFirst_, pairSecond_;  // the product pairs with a positive transfer
  std::vector<int64_t> pairAmount_;
  Layout layout_;
  std::vector<uint64_t> masks_;   // nodes: 0 the start, 1 the root, 2.. one per depth; last scratch
  std::vector<int64_t> values_;
  std::vector<char> decided_;
  std::vector<int> branching_;    // undecided machines in branching order
  std::vector<uint64_t> current_;  // the set of every decided machine
  int64_t best_ = kInfinite;
  DirectChoice bestChoice_;
  bool stopped_ = false;
};

std::vector<std::pair<int, int>> positivePairs(const PeriodProblem& problem) {
  std::vector<std::pair<int, int>> pairs;
  for (int q = 0; q < problem.products; ++q)
    for (int r = 0; r < problem.products; ++r)
      if (q != r && problem.transferOf(q, r) > 0) pairs.emplace_back(q, r);
  return pairs;
}

Search::Search(const PeriodProblem& problem, const DirectSettings& settings,
               std::vector<std::vector<uint64_t>> sets, DirectResult& result)
    : problem_(problem),
      settings_(settings),
      result_(result),
      machines_(problem.machines),
      products_(problem.products),
      sets_(std::move(sets)),
      layout_(problem.machines, problem.products,
              static_cast<int>(positivePairs(problem).size())) {
  for (const std::pair<int, int>& pair : positivePairs(problem)) {
    pairFirst_.push_back(pair.first);
    pairSecond_.push_back(pair.second);
    pairAmount_.push_back(problem.transferOf(pair.first, pair.second));
  }
  reach_.assign(machines_, 0);
  for (int i = 0; i < machines_; ++i)
    for (uint64_t set : sets_[i]) reach_[i] |= set;
  offPrice_.assign(static_cast<size_t>(machines_) * machines_, kInfinite);
  for (int i = 0; i < machines_; ++i)
    for (int k = 0; k < machines_; ++k)
      if (i != k) offPrice_[static_cast<size_t>(i) * machines_ + k] = problem.price(i, k);
  demand_.assign(problem.demand.begin(), problem.demand.end());
  capacityMax_.assign(problem.capacityMax.begin(), problem.capacityMax.end());
  const size_t levels = static_cast<size_t>(machines_) + 3;
  masks_.assign(levels * layout_.maskWords, 0);
  values_.assign(levels * layout_.valueWords, 0);
  decided_.assign(machines_, 0);
  current_.assign(machines_, 0);
}

int64_t Search::cheapestPair(const Node& at, int e) const {
  const int q = pairFirst_[e];
  const uint64_t second = at.available(pairSecond_[e]);
  int64_t cheapest = (at.available(q) & second & at.compatible(e)) != 0 ? 0 : kInfinite;
  for (uint64_t k = second; k != 0; k &= k - 1)
    cheapest = std::min(cheapest, at.columnMin(q, lowestBit(k)));
  return cheapest;
}

// The node in which no machine is decided. False when it already breaks a row.
bool Search::initialNode(const Node& at) {
  std::string& reason = result_.reason;
  for (int q = 0; q < products_; ++q) {
    at.available(q) = 0;
    at.capacitySum(q) = 0;
    for (int i = 0; i < machines_; ++i)
      if ((reach_[i] >> q & 1) != 0) {
        at.available(q) |= bit(i);
        at.capacitySum(q) += capacityMax_[i];
      }
    if (at.available(q) == 0) {
      reason = "no machine can serve product " + std::to_string(q) +
               " (capable of it, in use within its capacities, and with its demand " +
               std::to_string(demand_[q]) + " within its capacityMax)";
      return false;
    }
    if (at.capacitySum(q) < demand_[q]) {
      reason = "the machines that can serve product " + std::to_string(q) +
               " cannot cover its demand " + std::to_string(demand_[q]) +
               " (their capacityMax add up to " + std::to_string(at.capacitySum(q)) + ")";
      return false;
    }
    for (int k = 0; k < machines_; ++k) {
      int64_t least = kInfinite;
      for (uint64_t i = at.available(q); i != 0; i &= i - 1)
        least = std::min(least, offPrice_[static_cast<size_t>(lowestBit(i)) * machines_ + k]);
      at.columnMin(q, k) = least;
    }
  }
  at.bound() = 0;
  for (int e = 0; e < layout_.pairs; ++e) {
    const uint64_t both = bit(pairFirst_[e]) | bit(pairSecond_[e]);
    at.compatible(e) = 0;
    for (int i = 0; i < machines_; ++i)
      for (uint64_t set : sets_[i])
        if ((set & both) == both) {
          at.compatible(e) |= bit(i);
          break;
        }
    at.pairMin(e) = cheapestPair(at, e);
    if (at.pairMin(e) >= kInfinite) {
      reason = "only machine " + std::to_string(lowestBit(at.available(pairFirst_[e]))) +
               " can serve products " + std::to_string(pairFirst_[e]) + " and " +
               std::to_string(pairSecond_[e]) + ", and it cannot serve both";
      return false;
    }
    at.bound() += pairAmount_[e] * at.pairMin(e);
  }
  return true;
}

// Decides `machine` on `set` in the node: it leaves A(q) of every product it may no longer
// serve. Returns false when that leaves a product without a machine, block 20 out of reach or
// a product pair without a pair of machines; the node is then unusable.
bool Search::decide(const Node& at, int machine, uint64_t set) const {
  const uint64_t removed = reach_[machine] & ~set;
  const uint64_t self = bit(machine);
  for (uint64_t m = removed; m != 0; m &= m - 1) {
    const int q = lowestBit(m);
    if ((at.available(q) & self) == 0) continue;
    at.available(q) &= ~self;
    at.capacitySum(q) -= capacityMax_[machine];
    if (at.available(q) == 0 || at.capacitySum(q) < demand_[q]) return false;
    // Only the columns whose minimum this machine gave can change.
    const int64_t* own = &offPrice_[static_cast<size_t>(machine) * machines_];
    for (int k = 0; k < machines_; ++k) {
      if (own[k] != at.columnMin(q, k)) continue;
      int64_t least = kInfinite;
      for (uint64_t i = at.available(q); i != 0; i &= i - 1)
        least = std::min(least, offPrice_[static_cast<size_t>(lowestBit(i)) * machines_ + k]);
      at.columnMin(q, k) = least;
    }
  }
  int64_t bound = at.bound();
  for (int e = 0; e < layout_.pairs; ++e) {
    const int q = pairFirst_[e], r = pairSecond_[e];
    bool touched = ((removed >> q) & 1) != 0 || ((removed >> r) & 1) != 0;
    if ((at.compatible(e) & self) != 0 && ((set >> q) & (set >> r) & 1) == 0) {
      at.compatible(e) &= ~self;
      touched = true;
    }
    if (!touched) continue;
    const int64_t cheapest = cheapestPair(at, e);
    if (cheapest >= kInfinite) return false;
    bound += pairAmount_[e] * (cheapest - at.pairMin(e));
    at.pairMin(e) = cheapest;
  }
  at.bound() = bound;
  return true;
}

// A choice of another row is valid here when every machine's set is possible for it; its cost
// is then the bound of the node in which every machine is decided on it.
bool Search::tryIncumbent(const DirectChoice& incumbent) {
  if (static_cast<int>(incumbent.size()) != machines_) return false;
  for (int i = 0; i < machines_; ++i) {
    const uint64_t set = incumbent[i];
    if (set == 0) continue;
    const bool inSomeSet = std::any_of(sets_[i].begin(), sets_[i].end(),
                                       [&](uint64_t maximal) { return (set & ~maximal) == 0; });
    int64_t load = 0;
    for (int q = 0; q < products_; ++q)
      if ((set >> q & 1) != 0) load += demand_[q];
    if (!inSomeSet || load > capacityMax_[i]) return false;
  }
  const Node scratch = node(masks_.size() / layout_.maskWords - 1);
  copyNode(node(0), scratch);
  for (int i = 0; i < machines_; ++i)
    if (!decide(scratch, i, incumbent[i])) return false;
  best_ = scratch.bound();
  bestChoice_ = incumbent;
  return true;
}

// Drops, at the root, every set that breaks a row or cannot beat the best choice; decides each
// machine left with one set, and passes over the machines again while that changes the root.
// Then orders the rest for branching: first the machines whose every set raises the bound most,
// each machine's sets in ascending order of the bound they give at the root. False when some
// machine has no set left.
bool Search::prepareRoot() {
  const Node root = node(1);
  const Node scratch = node(masks_.size() / layout_.maskWords - 1);
  std::vector<std::pair<int64_t, uint64_t>> ranked;
  std::vector<int64_t> leastBound(machines_, 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < machines_; ++i) {
      if (decided_[i]) continue;
      ranked.clear();
      for (uint64_t set : sets_[i]) {
        copyNode(root, scratch);
        if (decide(scratch, i, set) && scratch.bound() < best_)
          ranked.emplace_back(scratch.bound(), set);
      }
      if (ranked.empty()) return false;
      std::stable_sort(ranked.begin(), ranked.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      sets_[i].resize(ranked.size());
      for (size_t n = 0; n < ranked.size(); ++n) sets_[i][n] = ranked[n].second;
      leastBound[i] = ranked.front().first;
      if (sets_[i].size() == 1) {
        if (!decide(root, i, sets_[i][0])) return false;
        decided_[i] = 1;
        current_[i] = sets_[i][0];
        changed = true;
      }
    }
  }
  for (int i = 0; i < machines_; ++i)
    if (!decided_[i]) branching_.push_back(i);
  std::stable_sort(branching_.begin(), branching_.end(), [&](int a, int b) {
    if (leastBound[a] != leastBound[b]) return leastBound[a] > leastBound[b];
    return sets_[a].size() < sets_[b].size();
  });
  return true;
}

// Depth-first over the branching machines; node(depth + 1) holds the decisions of the first
// `depth` of them.
void Search::branch(int depth) {
  const Node at = node(static_cast<size_t>(depth) + 1);
  if (depth == static_cast<int>(branching_.size())) {
    best_ = at.bound();
    bestChoice_ = current_;
    ++result_.stats.leaves;
    return;
  }
  const int machine = branching_[depth];
  const Node child = node(static_cast<size_t>(depth) + 2);
  for (uint64_t set : sets_[machine]) {
    if (++result_.stats.nodes > settings_.maxNodes) {
      stopped_ = true;
      return;
    }
    copyNode(at, child);
    if (!decide(child, machine, set) || child.bound() >= best_) continue;
    current_[machine] = set;
    branch(depth + 1);
    if (stopped_ || best_ <= at.bound()) return;
  }
}

void Search::run(const DirectChoice* incumbent) {
  if (!initialNode(node(0))) {
    result_.status = DirectStatus::infeasible;
    return;
  }
  result_.stats.incumbentUsed = incumbent != nullptr && tryIncumbent(*incumbent);
  copyNode(node(0), node(1));
  if (prepareRoot()) {
    result_.stats.branchingMachines = static_cast<int>(branching_.size());
    branch(0);
  }
  if (stopped_) {
    result_.status = DirectStatus::unproven;
    result_.reason = "the search passed " + std::to_string(settings_.maxNodes) + " nodes";
    return;
  }
  if (best_ >= kInfinite) {
    result_.status = DirectStatus::infeasible;
    result_.reason =
        "no choice of products per machine serves every product within the capacities";
    return;
  }
  finish();
}

void Search::finish() {
  result_.status = DirectStatus::optimal;
  result_.objective = best_;
  if (!DirectSolutionBuilder::build(problem_, bestChoice_, best_, result_.solution)) {
    result_.status = DirectStatus::unproven;
    result_.reason = "the solution found does not cost its bound " + std::to_string(best_);
    result_.objective = 0;
  }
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
                          std::to_string(problem.capability(i, q)) + ": Y" +
                          machineProduct(i, q) + " <= " +
                          std::to_string(problem.capability(i, q)) + " cannot hold");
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
    return unproven("the objective could leave the 64-bit range");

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
      if (!maximalProductSets(allowed, demand, problem.capacityMax[i],
                              settings.maxSetsPerMachine, sets[i]))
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

  Search search(problem, settings, std::move(sets), result);
  search.run(incumbent);
  return result;
}
