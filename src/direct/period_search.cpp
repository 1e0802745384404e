#include "direct/period_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Larger than any objective value the solve accepts (at most 2^61 in absolute value), so that
// sums of it with one objective value cannot overflow.
constexpr int64_t kInfinite = std::numeric_limits<int64_t>::max() / 2;
// Subgradient steps of the cover multipliers at the root and at every other node.
constexpr int kCoverRootIterations = 30;
constexpr int kCoverNodeIterations = 2;
// Subgradient steps of the route multipliers at the root.
constexpr int kRouteIterations = 300;
// Nodes down to this depth set the multipliers of their subtree afresh, from their parent's,
// in this many steps.
constexpr int kRouteDepth = 2;
constexpr int kRouteNodeIterations = 30;
// Nodes of the first dive of a search below a cutoff.
constexpr long long kCutoffDiveNodes = 1000;
// The route bound is used only where its sums stay far inside 64 bits.
constexpr int64_t kLargestRouteValue = int64_t(1) << 40;

uint64_t bit(int n) { return uint64_t(1) << n; }

int lowestBit(uint64_t mask) { return __builtin_ctzll(mask); }

// x rounded to the nearest whole number (x well inside the 64-bit range).
int64_t rounded(double x) { return static_cast<int64_t>(x < 0 ? x - 0.5 : x + 0.5); }

// The search state of one node. With A(q) the machines that may still serve product q (a
// decided machine only the products of its set, an undecided one those of any of its sets):
//   available[q]     A(q)
//   compatible[e]    machines that may serve both products of pair e: a decided machine when
//                    its set holds both, an undecided one when one of its sets does
//   capacitySum[q]   sum of capacityMax over A(q): the most that block 20 can reach
//   columnMin[q*N+k] min over i in A(q), i != k, of price(i,k)
//   pairOff[e]       the cheapest pair of two machines (i, k), i in A(q), k in A(r): the least
//                    columnMin[q*N+k] over k in A(r)
//   pairMin[e]       the cheapest pair of machines: 0 when one compatible machine can take
//                    both, otherwise pairOff[e]
//   bound            sum over pairs e of transfer(e) x pairMin[e]
//   coverMultiplier[e], routeMin[e], routeBound: the state of the cover and route bounds
//   routeEnds[e]     the machines at the ends of a cheapest route of pair e (route bound on)
// Every later choice only removes machines from A and from compatible, so each pairMin and
// the bound only grow towards the cost of the choice at the leaf, where they are that cost.
// A node is stored as two rows of 64-bit words, copied whole into the child.
struct Layout {
  int machines = 0, products = 0, pairs = 0;
  size_t maskWords = 0, valueWords = 0;
  size_t columnMinAt = 0, pairOffAt = 0, pairMinAt = 0, coverAt = 0, routeMinAt = 0;
  size_t boundAt = 0, routeBoundAt = 0;

  Layout(int n, int p, int e) : machines(n), products(p), pairs(e) {
    maskWords = static_cast<size_t>(p) + 2 * static_cast<size_t>(e);
    columnMinAt = static_cast<size_t>(p);
    pairOffAt = columnMinAt + static_cast<size_t>(p) * n;
    pairMinAt = pairOffAt + e;
    coverAt = pairMinAt + e;
    routeMinAt = coverAt + e;
    boundAt = routeMinAt + e;
    routeBoundAt = boundAt + 1;
    valueWords = routeBoundAt + 1;
  }
};

struct Node {
  uint64_t* mask;
  int64_t* value;
  const Layout* layout;

  uint64_t& available(int q) const { return mask[q]; }
  uint64_t& compatible(int e) const { return mask[layout->products + e]; }
  uint64_t& routeEnds(int e) const { return mask[layout->products + layout->pairs + e]; }
  int64_t& capacitySum(int q) const { return value[q]; }
  int64_t& columnMin(int q, int k) const {
    return value[layout->columnMinAt + static_cast<size_t>(q) * layout->machines + k];
  }
  int64_t& pairOff(int e) const { return value[layout->pairOffAt + e]; }
  int64_t& pairMin(int e) const { return value[layout->pairMinAt + e]; }
  int64_t& coverMultiplier(int e) const { return value[layout->coverAt + e]; }
  int64_t& routeMin(int e) const { return value[layout->routeMinAt + e]; }
  int64_t& bound() const { return value[layout->boundAt]; }
  int64_t& routeBound() const { return value[layout->routeBoundAt]; }
};

std::vector<std::pair<int, int>> positivePairs(const PeriodProblem& problem) {
  std::vector<std::pair<int, int>> pairs;
  for (int q = 0; q < problem.products; ++q)
    for (int r = 0; r < problem.products; ++r)
      if (q != r && problem.transferOf(q, r) > 0) pairs.emplace_back(q, r);
  return pairs;
}

class Search {
 public:
  Search(const PeriodProblem& problem, const DirectSettings& settings,
         std::vector<std::vector<uint64_t>> sets, const std::vector<int64_t>& blockCapacity,
         DirectStats& stats);
  PeriodSearchOutcome run(const DirectChoice* incumbent);
  PeriodSearchOutcome finished();

 private:
  Node node(size_t level) {
    return Node{&masks_[level * layout_.maskWords], &values_[level * layout_.valueWords], &layout_};
  }
  Node scratchNode() { return node(masks_.size() / layout_.maskWords - 1); }
  void copyNode(const Node& from, const Node& to) const {
    std::memcpy(to.mask, from.mask, layout_.maskWords * sizeof(uint64_t));
    std::memcpy(to.value, from.value, layout_.valueWords * sizeof(int64_t));
  }
  bool initialNode(const Node& at, std::string& reason);
  void cheapestPair(const Node& at, int e) const;
  template <class KeepsPair>
  bool withdraw(const Node& at, int machine, uint64_t removed, KeepsPair keepsPair,
                int64_t limit) const;
  bool leavesProductShort(const Node& at, int machine, uint64_t set) const;
  bool decide(const Node& at, int machine, uint64_t set, int64_t setReward,
              int64_t limit = kInfinite) const;
  bool tryIncumbent(const DirectChoice& incumbent);
  bool prepareRoot();
  void listSetPairs();
  int64_t choiceCost(const DirectChoice& choice);
  void improveByMoves();
  int64_t coverBound(const Node& at, uint64_t undecided, int iterations);
  int64_t cheapestRoute(const Node& at, int e, int& from, int& to) const;
  int64_t cheapestRoute(const Node& at, int e) const;
  bool routeBoundFits() const;
  int64_t optimiseRoute(const Node& at, uint64_t undecided, int iterations, bool fresh);
  bool screen(uint64_t undecided, int64_t& bound);
  bool narrow(const Node& at, uint64_t undecided, int branched, int64_t& bound);
  bool childSets(const Node& at, int depth, uint64_t undecided);
  void branch(int depth, uint64_t undecided);
  void branchWithOwnMultipliers(const Node& at, int depth, uint64_t undecided);

  const DirectSettings& settings_;
  DirectStats& stats_;
  const int machines_, products_;
  std::vector<std::vector<uint64_t>> sets_;  // per machine, its maximal sets
  std::vector<uint64_t> reach_;              // per machine, the union of its sets
  // Per machine, the pairs with a product in reach_: the only ones its decisions can change.
  std::vector<std::vector<int>> reachPairs_;
  std::vector<int64_t> offPrice_;  // price(i,k), kInfinite on the diagonal
  std::vector<int64_t> demand_;
  // Per machine, what it brings to block 20 of a product it serves, also the most its set may
  // demand: its capacityMax, unless it stands for merged machines.
  std::vector<int64_t> blockCapacity_;
  std::vector<int> pairFirst_, pairSecond_;  // the product pairs with a positive transfer
  std::vector<int64_t> pairAmount_;
  int64_t largestPrice_ = 0;
  Layout layout_;
  // Nodes: 0 the start, 1 the root, depth + 1 at every depth below, the last one scratch.
  std::vector<uint64_t> masks_;
  std::vector<int64_t> values_;
  std::vector<char> decided_;      // decided at the root
  std::vector<int> branching_;     // the other machines in branching order
  std::vector<uint64_t> current_;  // the set of every decided machine
  uint64_t branchingMask_ = 0;
  // Per depth, the sets of the machine branched on there, with their route bounds.
  std::vector<std::vector<std::pair<int64_t, size_t>>> childSets_;
  // Per branching machine and set, the pairs e whose two products the set holds:
  // setPairs_[setPairStart_[j][n] ..] for set n of machine j.
  std::vector<std::vector<size_t>> setPairStart_;
  std::vector<int> setPairs_;
  // Scratch of coverBound.
  std::vector<int64_t> pairWeight_, bestMultiplier_;
  std::vector<int> heldCount_;
  std::vector<size_t> chosenSet_;
  // The route bound: multipliers per pair and machine ([e * N + i]), the reward of every set
  // and the largest reward of each machine.
  bool routeOn_ = false;
  std::vector<int64_t> alpha_, beta_, gamma_;
  std::vector<std::vector<int64_t>> setReward_;
  std::vector<int64_t> mostReward_;
  std::vector<int64_t> bestAlpha_, bestBeta_, bestGamma_, productReward_;  // scratch
  std::vector<int> routeFrom_, routeTo_;
  // The route bound of the subtrees that set their own multipliers, to be restored after them:
  // per depth.
  struct RouteState {
    std::vector<int64_t> alpha, beta, gamma, mostReward;
    std::vector<std::vector<int64_t>> setReward;
  };
  std::vector<RouteState> savedRoutes_;
  std::vector<uint64_t> servers_;      // scratch of choiceCost
  std::vector<int64_t> usedReward_;    // scratch of childSets
  mutable std::vector<int> rerouted_;  // scratch of withdraw: pairs whose route it took away
  std::vector<unsigned> pairSeen_;     // scratch of narrow: pairs a live set holds
  unsigned pairStamp_ = 0;
  int64_t best_ = kInfinite;
  DirectChoice bestChoice_;
  long long nodeLimit_ = 0;
  bool stopped_ = false;
  bool diving_ = false;  // branch() looks for a first complete choice only, on pairMin alone
};

Search::Search(const PeriodProblem& problem, const DirectSettings& settings,
               std::vector<std::vector<uint64_t>> sets, const std::vector<int64_t>& blockCapacity,
               DirectStats& stats)
    : settings_(settings),
      stats_(stats),
      machines_(problem.machines),
      products_(problem.products),
      sets_(std::move(sets)),
      layout_(problem.machines, problem.products, static_cast<int>(positivePairs(problem).size())) {
  for (const std::pair<int, int>& pair : positivePairs(problem)) {
    pairFirst_.push_back(pair.first);
    pairSecond_.push_back(pair.second);
    pairAmount_.push_back(problem.transferOf(pair.first, pair.second));
  }
  reach_.assign(machines_, 0);
  for (int i = 0; i < machines_; ++i)
    for (uint64_t set : sets_[i]) reach_[i] |= set;
  reachPairs_.assign(machines_, {});
  for (int i = 0; i < machines_; ++i)
    for (int e = 0; e < static_cast<int>(pairFirst_.size()); ++e)
      if (((reach_[i] >> pairFirst_[e]) & 1) != 0 || ((reach_[i] >> pairSecond_[e]) & 1) != 0)
        reachPairs_[i].push_back(e);
  // A cutoff is a first upper bound that no choice stands for: only cheaper choices are looked
  // for, and a search that finds none has proven that the optimum is at least the cutoff.
  if (settings.cutoff < kNoCutoff) best_ = settings.cutoff;
  offPrice_.assign(static_cast<size_t>(machines_) * machines_, kInfinite);
  for (int i = 0; i < machines_; ++i)
    for (int k = 0; k < machines_; ++k)
      if (i != k) {
        offPrice_[static_cast<size_t>(i) * machines_ + k] = problem.price(i, k);
        largestPrice_ = std::max(largestPrice_, problem.price(i, k));
      }
  demand_.assign(problem.demand.begin(), problem.demand.end());
  blockCapacity_ = blockCapacity;
  const size_t levels = static_cast<size_t>(machines_) + 3;
  masks_.assign(levels * layout_.maskWords, 0);
  values_.assign(levels * layout_.valueWords, 0);
  decided_.assign(machines_, 0);
  current_.assign(machines_, 0);
  servers_.assign(products_, 0);
  usedReward_.assign(machines_, 0);
  pairSeen_.assign(layout_.pairs, 0);
  savedRoutes_.resize(machines_ + 1);
}

// Sets pairOff[e] and pairMin[e] from A and compatible.
void Search::cheapestPair(const Node& at, int e) const {
  const int q = pairFirst_[e];
  const uint64_t second = at.available(pairSecond_[e]);
  int64_t cheapest = kInfinite;
  for (uint64_t k = second; k != 0; k &= k - 1)
    cheapest = std::min(cheapest, at.columnMin(q, lowestBit(k)));
  at.pairOff(e) = cheapest;
  at.pairMin(e) = (at.available(q) & second & at.compatible(e)) != 0
                      ? std::min<int64_t>(cheapest, 0)
                      : cheapest;
}

// The node in which no machine is decided. False, with the reason, when it already breaks a
// row.
bool Search::initialNode(const Node& at, std::string& reason) {
  for (int q = 0; q < products_; ++q) {
    at.available(q) = 0;
    at.capacitySum(q) = 0;
    for (int i = 0; i < machines_; ++i)
      if ((reach_[i] >> q & 1) != 0) {
        at.available(q) |= bit(i);
        at.capacitySum(q) += blockCapacity_[i];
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
  at.routeBound() = 0;
  for (int e = 0; e < layout_.pairs; ++e) {
    const uint64_t both = bit(pairFirst_[e]) | bit(pairSecond_[e]);
    at.compatible(e) = 0;
    for (int i = 0; i < machines_; ++i)
      for (uint64_t set : sets_[i])
        if ((set & both) == both) {
          at.compatible(e) |= bit(i);
          break;
        }
    cheapestPair(at, e);
    if (at.pairMin(e) >= kInfinite) {
      reason = "only machine " + std::to_string(lowestBit(at.available(pairFirst_[e]))) +
               " can serve products " + std::to_string(pairFirst_[e]) + " and " +
               std::to_string(pairSecond_[e]) + ", and it cannot serve both";
      return false;
    }
    at.bound() += pairAmount_[e] * at.pairMin(e);
    at.coverMultiplier(e) = kInfinite;
    at.routeMin(e) = 0;
    at.routeEnds(e) = 0;
  }
  return true;
}

// Takes `machine` out of A(q) for every product q of `removed` it is still in, and out of
// compatible(e) for every pair e it is compatible with unless keepsPair(e), updating what
// depends on them (not the machine's reward). Returns false when that leaves a product without
// a machine, block 20 out of reach or a product pair without a pair of machines, or the bound
// at `limit` or above (the routes then not priced again); the node is then unusable.
template <class KeepsPair>
bool Search::withdraw(const Node& at, int machine, uint64_t removed, KeepsPair keepsPair,
                      int64_t limit) const {
  const uint64_t self = bit(machine);
  uint64_t lost = 0;  // the products whose A(q) the machine leaves
  for (uint64_t m = removed; m != 0; m &= m - 1) {
    const int q = lowestBit(m);
    if ((at.available(q) & self) == 0) continue;
    lost |= bit(q);
    at.available(q) &= ~self;
    at.capacitySum(q) -= blockCapacity_[machine];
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
  int64_t routeBound = at.routeBound();
  rerouted_.clear();
  for (const int e : reachPairs_[machine]) {
    const int q = pairFirst_[e], r = pairSecond_[e];
    const bool moved = ((lost >> q) & 1) != 0 || ((lost >> r) & 1) != 0;
    bool apart = false;  // the machine no longer takes both products
    if ((at.compatible(e) & self) != 0 && !keepsPair(e)) {
      at.compatible(e) &= ~self;
      apart = true;
    }
    if (!moved && !apart) continue;
    const int64_t before = at.pairMin(e);
    if (moved) {
      cheapestPair(at, e);
    } else {
      // A and so pairOff as they were; only whether one machine can take both may change.
      at.pairMin(e) = (at.available(q) & at.available(r) & at.compatible(e)) != 0
                          ? std::min<int64_t>(at.pairOff(e), 0)
                          : at.pairOff(e);
    }
    if (at.pairMin(e) >= kInfinite) return false;
    bound += pairAmount_[e] * (at.pairMin(e) - before);
    if (routeOn_ && (at.routeEnds(e) & self) != 0) rerouted_.push_back(e);
  }
  at.bound() = bound;
  if (bound >= limit) return false;
  // The routes taken away all have the machine at one end: a cheapest route without it is left,
  // and stays the cheapest.
  for (const int e : rerouted_) {
    const int64_t route = cheapestRoute(at, e);
    routeBound += route - at.routeMin(e);
    at.routeMin(e) = route;
  }
  at.routeBound() = routeBound;
  return true;
}

// Whether deciding `machine` on `set` in the node would leave a product it may serve there
// without a machine or its servers' capacityMax below its demand, as decide finds, without
// changing the node.
bool Search::leavesProductShort(const Node& at, int machine, uint64_t set) const {
  const uint64_t self = bit(machine);
  for (uint64_t m = reach_[machine] & ~set; m != 0; m &= m - 1) {
    const int q = lowestBit(m);
    const uint64_t servers = at.available(q);
    if ((servers & self) == 0) continue;
    if (servers == self || at.capacitySum(q) - blockCapacity_[machine] < demand_[q]) return true;
  }
  return false;
}

// Decides `machine` on `set` in the node: it leaves A(q) of every product it may no longer
// serve. With the route bound on, `setReward` is the set's reward. Returns false when the node
// is unusable (withdraw).
bool Search::decide(const Node& at, int machine, uint64_t set, int64_t setReward,
                    int64_t limit) const {
  const bool usable = withdraw(
      at, machine, reach_[machine] & ~set,
      [&](int e) { return ((set >> pairFirst_[e]) & (set >> pairSecond_[e]) & 1) != 0; }, limit);
  if (!usable) return false;
  if (routeOn_) at.routeBound() += mostReward_[machine] - setReward;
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
    if (!inSomeSet || load > blockCapacity_[i]) return false;
  }
  const Node scratch = scratchNode();
  copyNode(node(0), scratch);
  for (int i = 0; i < machines_; ++i)
    if (!decide(scratch, i, incumbent[i], 0)) return false;
  if (scratch.bound() >= best_) return false;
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
  const Node scratch = scratchNode();
  std::vector<std::pair<int64_t, uint64_t>> ranked;
  std::vector<int64_t> leastBound(machines_, 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < machines_; ++i) {
      if (decided_[i]) continue;
      ranked.clear();
      for (uint64_t set : sets_[i]) {
        copyNode(root, scratch);
        if (decide(scratch, i, set, 0) && scratch.bound() < best_)
          ranked.emplace_back(scratch.bound(), set);
      }
      if (ranked.empty()) return false;
      std::stable_sort(ranked.begin(), ranked.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      sets_[i].resize(ranked.size());
      for (size_t n = 0; n < ranked.size(); ++n) sets_[i][n] = ranked[n].second;
      leastBound[i] = ranked.front().first;
      if (sets_[i].size() == 1) {
        if (!decide(root, i, sets_[i][0], 0)) return false;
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

void Search::listSetPairs() {
  setPairStart_.assign(machines_, {});
  for (int machine : branching_) {
    std::vector<size_t>& start = setPairStart_[machine];
    for (uint64_t set : sets_[machine]) {
      start.push_back(setPairs_.size());
      for (int e = 0; e < layout_.pairs; ++e)
        if ((set >> pairFirst_[e] & 1) != 0 && (set >> pairSecond_[e] & 1) != 0)
          setPairs_.push_back(e);
    }
    start.push_back(setPairs_.size());
  }
  for (int machine : branching_) branchingMask_ |= bit(machine);
  pairWeight_.assign(layout_.pairs, 0);
  bestMultiplier_.assign(layout_.pairs, 0);
  heldCount_.assign(layout_.pairs, 0);
  chosenSet_.assign(machines_, 0);
  const size_t mostSets =
      std::max_element(sets_.begin(), sets_.end(), [](const auto& a, const auto& b) {
        return a.size() < b.size();
      })->size();
  childSets_.assign(branching_.size() + 1, std::vector<std::pair<int64_t, size_t>>());
  for (auto& list : childSets_) list.reserve(mostSets);
}

// The cost of a complete choice, kInfinite when it leaves a product unserved or its servers'
// capacities short of its demand (each machine's set is one of its own).
int64_t Search::choiceCost(const DirectChoice& choice) {
  std::fill(servers_.begin(), servers_.end(), 0);
  for (int i = 0; i < machines_; ++i)
    for (uint64_t m = choice[i]; m != 0; m &= m - 1) servers_[lowestBit(m)] |= bit(i);
  for (int q = 0; q < products_; ++q) {
    if (servers_[q] == 0) return kInfinite;
    int64_t capacity = 0;
    for (uint64_t m = servers_[q]; m != 0; m &= m - 1) capacity += blockCapacity_[lowestBit(m)];
    if (capacity < demand_[q]) return kInfinite;
  }
  int64_t cost = 0;
  for (int e = 0; e < layout_.pairs; ++e) {
    const uint64_t first = servers_[pairFirst_[e]], second = servers_[pairSecond_[e]];
    int64_t cheapest = (first & second) != 0 ? 0 : kInfinite;
    for (uint64_t a = first; a != 0; a &= a - 1)
      for (uint64_t b = second; b != 0; b &= b - 1)
        cheapest = std::min(
            cheapest, offPrice_[static_cast<size_t>(lowestBit(a)) * machines_ + lowestBit(b)]);
    cost += pairAmount_[e] * cheapest;
  }
  return cost;
}

// Improves the best choice by moves of one machine to another of its sets, the best move of
// each machine in turn, until none improves it: a good upper bound early prunes much of the
// search.
void Search::improveByMoves() {
  if (bestChoice_.empty()) return;
  DirectChoice choice = bestChoice_;
  for (bool improved = true; improved;) {
    improved = false;
    for (int machine : branching_) {
      const uint64_t kept = choice[machine];
      uint64_t bestSet = kept;
      for (uint64_t set : sets_[machine]) {
        if (set == kept) continue;
        choice[machine] = set;
        const int64_t cost = choiceCost(choice);
        if (cost < best_) {
          best_ = cost;
          bestSet = set;
          improved = true;
        }
      }
      choice[machine] = bestSet;
    }
  }
  bestChoice_ = choice;
}

// A lower bound on the saving of the pairs that the undecided machines serve alone, priced by
// Lagrange multipliers. Without an undecided machine serving both its products, a pair e costs
// at least u(e) = pairOff[e], or 0 when a decided machine serves both (u(e) capped at the
// largest price, which changes nothing for a completion that routes e at all); with one, at
// least min(u(e), 0). With w(e) = transfer(e) x max(u(e), 0), a completion costs at least
//   sum of transfer(e) x u(e) - sum of w(e) + (the weight w of the pairs no chosen set holds),
// and for any multipliers 0 <= m(e) <= w(e) that weight is at least
//   sum of m(e) - sum over undecided machines of the most m that one of its sets holds,
// since each pair held by a chosen set counts at least once in the second sum. m = w gives the
// bound of one best set per machine; the bound of pairMin is m = 0 on the pairs some undecided
// set holds. Subgradient steps move m towards the best bound, in whole cost units so that the
// bound is exact; a node starts from its parent's multipliers.
int64_t Search::coverBound(const Node& at, uint64_t undecided, int iterations) {
  const uint64_t decided = ~undecided;
  int64_t base = 0;
  for (int e = 0; e < layout_.pairs; ++e) {
    const int q = pairFirst_[e], r = pairSecond_[e];
    int64_t cost = std::min(at.pairOff(e), largestPrice_);
    if ((at.available(q) & at.available(r) & at.compatible(e) & decided) != 0)
      cost = std::min<int64_t>(cost, 0);
    const int64_t weight = cost > 0 ? pairAmount_[e] * cost : 0;
    base += pairAmount_[e] * cost - weight;
    pairWeight_[e] = weight;
    at.coverMultiplier(e) = std::clamp<int64_t>(at.coverMultiplier(e), 0, weight);
  }
  int64_t bestBound = std::numeric_limits<int64_t>::min();
  double stepScale = 1.0;
  int sinceBetter = 0;
  for (int iteration = 0;; ++iteration) {
    int64_t bound = base;
    for (int e = 0; e < layout_.pairs; ++e) bound += at.coverMultiplier(e);
    for (uint64_t u = undecided; u != 0; u &= u - 1) {
      const int machine = lowestBit(u);
      const std::vector<size_t>& start = setPairStart_[machine];
      int64_t most = 0;
      size_t mostAt = 0;
      for (size_t n = 0; n + 1 < start.size(); ++n) {
        int64_t held = 0;
        for (size_t p = start[n]; p < start[n + 1]; ++p) held += at.coverMultiplier(setPairs_[p]);
        if (held > most || n == 0) {
          most = held;
          mostAt = n;
        }
      }
      bound -= most;
      chosenSet_[machine] = mostAt;
    }
    if (bound > bestBound) {
      bestBound = bound;
      sinceBetter = 0;
      for (int e = 0; e < layout_.pairs; ++e) bestMultiplier_[e] = at.coverMultiplier(e);
    } else if (++sinceBetter >= 3) {
      stepScale /= 2;
      sinceBetter = 0;
    }
    if (iteration >= iterations || bestBound >= best_) break;
    // Subgradient: 1 less the number of chosen sets that hold the pair.
    for (int e = 0; e < layout_.pairs; ++e) heldCount_[e] = 1;
    for (uint64_t u = undecided; u != 0; u &= u - 1) {
      const int machine = lowestBit(u);
      const std::vector<size_t>& start = setPairStart_[machine];
      for (size_t p = start[chosenSet_[machine]]; p < start[chosenSet_[machine] + 1]; ++p)
        --heldCount_[setPairs_[p]];
    }
    double norm = 0;
    for (int e = 0; e < layout_.pairs; ++e) {
      const int g = heldCount_[e];
      if ((g < 0 && at.coverMultiplier(e) == 0) ||
          (g > 0 && at.coverMultiplier(e) == pairWeight_[e]))
        continue;
      norm += static_cast<double>(g) * g;
    }
    if (norm == 0) break;
    const double target = best_ < kInfinite ? static_cast<double>(best_)
                                            : static_cast<double>(bound) +
                                                  std::max<double>(1.0, std::abs(0.1 * bound));
    const double step = stepScale * (target - static_cast<double>(bound)) / norm;
    if (step * std::max<double>(1.0, std::sqrt(norm)) < 0.5) break;
    for (int e = 0; e < layout_.pairs; ++e)
      at.coverMultiplier(e) = std::clamp<int64_t>(
          at.coverMultiplier(e) + rounded(step * heldCount_[e]), 0, pairWeight_[e]);
  }
  for (int e = 0; e < layout_.pairs; ++e) at.coverMultiplier(e) = bestMultiplier_[e];
  return bestBound;
}

// The route bound. Pair e is routed by one pair of machines (i, k), and that needs i to serve
// its first product q, k its second r, and, for i = k, one set of i to hold both. Each of these
// three links has a Lagrange multiplier per pair and machine (alpha, beta, gamma, all at least
// 0): pair e pays them on the route it takes, a machine earns them on the products and pairs
// of the set it takes. Then for any multipliers a completion costs at least
//   sum over pairs of the cheapest route at its price plus the multipliers it pays
//   - sum over machines of the most that one of its sets earns,
// each pair's route and each machine's set chosen on its own. The multipliers are set once,
// at the root, by subgradient steps; every node keeps the pairs' cheapest routes and the
// machines at their ends, so that a decision prices again only the pairs whose cheapest route
// it takes away (one with the decided machine at an end) and changes the machine's most reward
// for the reward of its set. Routes only take machines in A(q) and A(r) and, for i = k, compatible
// machines; machines decided at the root have no multipliers.
int64_t Search::cheapestRoute(const Node& at, int e, int& from, int& to) const {
  const uint64_t first = at.available(pairFirst_[e]), second = at.available(pairSecond_[e]);
  const uint64_t compatible = at.compatible(e);
  const size_t row = static_cast<size_t>(e) * machines_;
  const int64_t* alpha = &alpha_[row];
  const int64_t* beta = &beta_[row];
  const int64_t* gamma = &gamma_[row];
  const int64_t amount = pairAmount_[e];
  int64_t cheapest = kInfinite;
  // Ascending i, then k, the first of equal costs kept.
  for (uint64_t a = first; a != 0; a &= a - 1) {
    const int i = lowestBit(a);
    const int64_t* price = &offPrice_[static_cast<size_t>(i) * machines_];
    const int64_t fromCost = alpha[i];
    for (uint64_t b = second; b != 0; b &= b - 1) {
      const int k = lowestBit(b);
      int64_t cost;
      if (i == k) {
        if ((compatible >> i & 1) == 0) continue;
        cost = fromCost + beta[i] + gamma[i];
      } else {
        cost = amount * price[k] + fromCost + beta[k];
      }
      if (cost < cheapest) {
        cheapest = cost;
        from = i;
        to = k;
      }
    }
  }
  return cheapest;
}

int64_t Search::cheapestRoute(const Node& at, int e) const {
  int from = 0, to = 0;
  const int64_t cheapest = cheapestRoute(at, e, from, to);
  at.routeEnds(e) = cheapest < kInfinite ? bit(from) | bit(to) : 0;
  return cheapest;
}

// Whether the route bound keeps within the range its sums are safe in: no best choice to aim
// at, or values that could leave it, leave the bound off.
bool Search::routeBoundFits() const {
  if (best_ >= kInfinite || best_ > kLargestRouteValue || best_ < -kLargestRouteValue) return false;
  for (int e = 0; e < layout_.pairs; ++e)
    if (pairAmount_[e] * std::max(largestPrice_, int64_t(1)) > kLargestRouteValue) return false;
  return true;
}

// Sets the multipliers of the route bound for the subtree of the node `at`, whose undecided
// machines are `undecided`, by `iterations` subgradient steps towards the best choice's cost
// (from the multipliers there are, or from 0 when `fresh`), and the node's route state.
// Returns the node's route bound.
int64_t Search::optimiseRoute(const Node& at, uint64_t undecided, int iterations, bool fresh) {
  const int pairs = layout_.pairs;
  const size_t cells = static_cast<size_t>(pairs) * machines_;
  if (fresh || alpha_.size() != cells) {
    alpha_.assign(cells, 0);
    beta_.assign(cells, 0);
    gamma_.assign(cells, 0);
  }
  // Machines decided here keep no multipliers: the node's A and compatible hold their links.
  for (int e = 0; e < pairs; ++e)
    for (int machine = 0; machine < machines_; ++machine)
      if ((undecided >> machine & 1) == 0) {
        const size_t cell = static_cast<size_t>(e) * machines_ + machine;
        alpha_[cell] = beta_[cell] = gamma_[cell] = 0;
      }
  bestAlpha_ = alpha_;
  bestBeta_ = beta_;
  bestGamma_ = gamma_;
  routeFrom_.resize(pairs);
  routeTo_.resize(pairs);
  productReward_.assign(static_cast<size_t>(machines_) * products_, 0);
  std::vector<size_t>& chosen = chosenSet_;
  const auto setRewardOf = [&](int machine, size_t n) {
    int64_t reward = 0;
    for (uint64_t m = sets_[machine][n]; m != 0; m &= m - 1)
      reward += productReward_[static_cast<size_t>(machine) * products_ + lowestBit(m)];
    const std::vector<size_t>& start = setPairStart_[machine];
    for (size_t p = start[n]; p < start[n + 1]; ++p)
      reward += gamma_[static_cast<size_t>(setPairs_[p]) * machines_ + machine];
    return reward;
  };
  const auto earnings = [&]() {
    std::fill(productReward_.begin(), productReward_.end(), 0);
    for (int e = 0; e < pairs; ++e)
      for (uint64_t u = undecided; u != 0; u &= u - 1) {
        const int machine = lowestBit(u);
        const size_t cell = static_cast<size_t>(e) * machines_ + machine;
        productReward_[static_cast<size_t>(machine) * products_ + pairFirst_[e]] += alpha_[cell];
        productReward_[static_cast<size_t>(machine) * products_ + pairSecond_[e]] += beta_[cell];
      }
  };
  int64_t bestBound = std::numeric_limits<int64_t>::min();
  double stepScale = 1.0;
  int sinceBetter = 0;
  for (int iteration = 0; iteration <= iterations; ++iteration) {
    int64_t bound = 0;
    for (int e = 0; e < pairs; ++e) bound += cheapestRoute(at, e, routeFrom_[e], routeTo_[e]);
    earnings();
    for (uint64_t u = undecided; u != 0; u &= u - 1) {
      const int machine = lowestBit(u);
      int64_t most = 0;
      for (size_t n = 0; n < sets_[machine].size(); ++n) {
        const int64_t reward = setRewardOf(machine, n);
        if (reward > most || n == 0) {
          most = reward;
          chosen[machine] = n;
        }
      }
      bound -= most;
    }
    if (bound > bestBound) {
      bestBound = bound;
      sinceBetter = 0;
      bestAlpha_ = alpha_;
      bestBeta_ = beta_;
      bestGamma_ = gamma_;
    } else if (++sinceBetter >= 10) {
      stepScale /= 2;
      sinceBetter = 0;
    }
    if (bestBound >= best_ || iteration == iterations) break;
    // Subgradient of each link: the route's use of it less the set's.
    const auto gradient = [&](int64_t multiplier, int use, int has) {
      const int g = use - has;
      return g < 0 && multiplier == 0 ? 0 : g;
    };
    double norm = 0;
    for (int e = 0; e < pairs; ++e)
      for (uint64_t u = undecided; u != 0; u &= u - 1) {
        const int machine = lowestBit(u);
        const size_t cell = static_cast<size_t>(e) * machines_ + machine;
        const uint64_t set = sets_[machine][chosen[machine]];
        const int hasFirst = static_cast<int>(set >> pairFirst_[e] & 1);
        const int hasSecond = static_cast<int>(set >> pairSecond_[e] & 1);
        const int ga = gradient(alpha_[cell], routeFrom_[e] == machine, hasFirst);
        const int gb = gradient(beta_[cell], routeTo_[e] == machine, hasSecond);
        const int gg = gradient(gamma_[cell], routeFrom_[e] == machine && routeTo_[e] == machine,
                                hasFirst & hasSecond);
        norm += ga * ga + gb * gb + gg * gg;
      }
    if (norm == 0) break;
    const double step = stepScale * static_cast<double>(best_ - bound) / norm;
    if (step < 0.5) break;
    for (int e = 0; e < pairs; ++e)
      for (uint64_t u = undecided; u != 0; u &= u - 1) {
        const int machine = lowestBit(u);
        const size_t cell = static_cast<size_t>(e) * machines_ + machine;
        const uint64_t set = sets_[machine][chosen[machine]];
        const int hasFirst = static_cast<int>(set >> pairFirst_[e] & 1);
        const int hasSecond = static_cast<int>(set >> pairSecond_[e] & 1);
        const auto move = [&](int64_t& multiplier, int use, int has) {
          multiplier = std::clamp<int64_t>(
              multiplier + rounded(step * gradient(multiplier, use, has)), 0, kLargestRouteValue);
        };
        move(alpha_[cell], routeFrom_[e] == machine, hasFirst);
        move(beta_[cell], routeTo_[e] == machine, hasSecond);
        move(gamma_[cell], routeFrom_[e] == machine && routeTo_[e] == machine,
             hasFirst & hasSecond);
      }
  }
  alpha_ = bestAlpha_;
  beta_ = bestBeta_;
  gamma_ = bestGamma_;
  earnings();
  setReward_.resize(machines_);
  mostReward_.assign(machines_, 0);
  at.routeBound() = 0;
  for (uint64_t u = undecided; u != 0; u &= u - 1) {
    const int machine = lowestBit(u);
    setReward_[machine].clear();
    for (size_t n = 0; n < sets_[machine].size(); ++n)
      setReward_[machine].push_back(setRewardOf(machine, n));
    mostReward_[machine] =
        *std::max_element(setReward_[machine].begin(), setReward_[machine].end());
    at.routeBound() -= mostReward_[machine];
  }
  for (int e = 0; e < pairs; ++e) {
    at.routeMin(e) = cheapestRoute(at, e);
    at.routeBound() += at.routeMin(e);
  }
  routeOn_ = true;
  return at.routeBound();
}

// The screen of childSets: from the node's route bound `bound`, the most reward of the sets
// of every undecided machine whose bound (the node's, with the machine's most reward replaced
// by the set's) stays below the best cost, into usedReward_, and `bound` raised by what they
// give up, twice at most. False when the node can be pruned.
bool Search::screen(uint64_t undecided, int64_t& bound) {
  for (int pass = 0; pass < 2; ++pass) {
    int64_t raised = bound;
    for (uint64_t u = undecided; u != 0; u &= u - 1) {
      const int other = lowestBit(u);
      const int64_t base = bound + usedReward_[other];
      int64_t most = std::numeric_limits<int64_t>::min();
      for (int64_t reward : setReward_[other])
        if (base - reward < best_) most = std::max(most, reward);
      if (most == std::numeric_limits<int64_t>::min()) return false;
      raised += usedReward_[other] - most;
      usedReward_[other] = most;
    }
    if (raised >= best_) return false;
    if (raised == bound) break;
    bound = raised;
  }
  return true;
}

// After the screen: every undecided machine other than `branched` whose live sets (those the
// screen keeps) leave out a product or a pair it may still serve is taken out of A(q) or
// compatible(e) for them in the node, which the node's subtree inherits. Every completion that
// has the machine on a screened-out set costs at least the best cost, so those the node loses
// by it are none the search needs. `bound` is the screen's bound, raised by what the node's
// route bound gains. False when the node can be pruned.
bool Search::narrow(const Node& at, uint64_t undecided, int branched, int64_t& bound) {
  const int64_t routeBefore = at.routeBound();
  for (uint64_t u = undecided & ~bit(branched); u != 0; u &= u - 1) {
    const int other = lowestBit(u);
    const int64_t base = bound + usedReward_[other];
    const std::vector<int64_t>& rewards = setReward_[other];
    uint64_t live = 0;
    size_t liveSets = 0;
    for (size_t n = 0; n < rewards.size(); ++n)
      if (base - rewards[n] < best_) {
        live |= sets_[other][n];
        ++liveSets;
      }
    if (liveSets == rewards.size()) continue;
    uint64_t removed = reach_[other] & ~live;
    for (uint64_t m = removed; m != 0; m &= m - 1)
      if ((at.available(lowestBit(m)) >> other & 1) == 0) removed &= ~bit(lowestBit(m));
    ++pairStamp_;
    const std::vector<size_t>& start = setPairStart_[other];
    for (size_t n = 0; n < rewards.size(); ++n)
      if (base - rewards[n] < best_)
        for (size_t p = start[n]; p < start[n + 1]; ++p) pairSeen_[setPairs_[p]] = pairStamp_;
    if (!withdraw(
            at, other, removed, [&](int e) { return pairSeen_[e] == pairStamp_; }, best_))
      return false;
  }
  bound += at.routeBound() - routeBefore;
  return at.bound() < best_ && bound < best_;
}

// The sets to try for the machine branched on at `depth` (the root's order), into
// childSets_[depth]: all of them without the route bound. With it, first a screen of every
// undecided machine's sets: a set whose route bound (the node's, with the machine's most
// reward replaced by the set's) reaches the best cost is dead in this subtree; the most reward
// of the sets left then raises the node's bound, which may kill more sets, once more. Below the
// depths that set their own multipliers the node is then narrowed to the live sets and screened
// again. Those left of the machine, in ascending order of bound. Returns false when the node
// can be pruned.
bool Search::childSets(const Node& at, int depth, uint64_t undecided) {
  std::vector<std::pair<int64_t, size_t>>& children = childSets_[depth];
  children.clear();
  const int machine = branching_[depth];
  if (!routeOn_) {
    for (size_t n = 0; n < sets_[machine].size(); ++n) children.emplace_back(0, n);
    return true;
  }
  int64_t bound = at.routeBound();
  for (uint64_t u = undecided; u != 0; u &= u - 1)
    usedReward_[lowestBit(u)] = mostReward_[lowestBit(u)];
  if (!screen(undecided, bound)) return false;
  if (depth >= kRouteDepth) {
    const int64_t before = bound;
    if (!narrow(at, undecided, machine, bound)) return false;
    if (bound != before && !screen(undecided, bound)) return false;
  }
  const int64_t base = bound + usedReward_[machine];
  for (size_t n = 0; n < sets_[machine].size(); ++n) {
    const int64_t childBound = base - setReward_[machine][n];
    if (childBound < best_) children.emplace_back(childBound, n);
  }
  std::sort(children.begin(), children.end());
  return true;
}

// Depth-first over the branching machines; node(depth + 1) holds the decisions of `depth` of
// them, the others being `undecided`.
void Search::branch(int depth, uint64_t undecided) {
  const Node at = node(static_cast<size_t>(depth) + 1);
  if (undecided == 0) {
    best_ = at.bound();
    bestChoice_ = current_;
    ++stats_.leaves;
    if (diving_) stopped_ = true;
    return;
  }
  if (!childSets(at, depth, undecided)) return;
  const int machine = branching_[depth];
  const Node child = node(static_cast<size_t>(depth) + 2);
  for (const std::pair<int64_t, size_t>& candidate : childSets_[depth]) {
    if (++stats_.nodes > nodeLimit_) {
      stopped_ = true;
      return;
    }
    if (settings_.pulse && settings_.pulseNodes > 0 && stats_.nodes % settings_.pulseNodes == 0)
      settings_.pulse(stats_.nodes);
    const size_t n = candidate.second;
    const uint64_t set = sets_[machine][n];
    const int64_t reward = routeOn_ ? setReward_[machine][n] : 0;
    if (leavesProductShort(at, machine, set)) continue;
    copyNode(at, child);
    if (!decide(child, machine, set, reward, best_)) continue;
    if (routeOn_ && child.routeBound() >= best_) continue;
    const uint64_t rest = undecided & ~bit(machine);
    // Below the route bound the cover bound has not been seen to prune: left out there.
    if (!diving_ && !routeOn_ && coverBound(child, rest, kCoverNodeIterations) >= best_) continue;
    current_[machine] = set;
    if (routeOn_ && depth + 1 <= kRouteDepth && rest != 0) {
      branchWithOwnMultipliers(child, depth + 1, rest);
    } else {
      branch(depth + 1, rest);
    }
    if (stopped_ || best_ <= at.bound()) return;
  }
}

// Branches below the node `at` of depth `depth` with route multipliers set for its subtree,
// from the current ones, which are restored afterwards.
void Search::branchWithOwnMultipliers(const Node& at, int depth, uint64_t undecided) {
  RouteState& saved = savedRoutes_[depth];
  saved.alpha = alpha_;
  saved.beta = beta_;
  saved.gamma = gamma_;
  saved.setReward = setReward_;
  saved.mostReward = mostReward_;
  if (optimiseRoute(at, undecided, kRouteNodeIterations, false) < best_) branch(depth, undecided);
  alpha_.swap(saved.alpha);
  beta_.swap(saved.beta);
  gamma_.swap(saved.gamma);
  setReward_.swap(saved.setReward);
  mostReward_.swap(saved.mostReward);
}

PeriodSearchOutcome Search::run(const DirectChoice* incumbent) {
  PeriodSearchOutcome outcome;
  if (!initialNode(node(0), outcome.reason)) {
    outcome.status = DirectStatus::infeasible;
    return outcome;
  }
  stats_.incumbentUsed = incumbent != nullptr && tryIncumbent(*incumbent);
  copyNode(node(0), node(1));
  if (prepareRoot()) {
    listSetPairs();
    stats_.branchingMachines = static_cast<int>(branching_.size());
    // A first choice, unless the incumbent gives one, improved by moves: the bounds' multipliers
    // aim at its cost.
    nodeLimit_ = settings_.maxNodes;
    if (bestChoice_.empty()) {
      diving_ = true;
      // Below a cutoff there may be no choice to find, and a dive would then search every
      // choice on the weakest bound: it gets a few nodes, the search with every bound the rest.
      const bool capped = best_ < kInfinite;
      if (capped) nodeLimit_ = std::min(settings_.maxNodes, stats_.nodes + kCutoffDiveNodes);
      branch(0, branchingMask_);
      diving_ = false;
      const bool capReached = capped && stopped_ && nodeLimit_ < settings_.maxNodes;
      // A dive that ends without a choice has searched every choice.
      if (bestChoice_.empty() && !capReached) return finished();
      stopped_ = false;
      nodeLimit_ = settings_.maxNodes;
    }
    improveByMoves();
    if (best_ <= node(1).bound()) return finished();
    coverBound(node(1), branchingMask_, kCoverRootIterations);
    // Most searches end within some thousands of nodes; the others start again with the route
    // bound, whose multipliers take longer to set.
    nodeLimit_ = std::min(settings_.maxNodes, stats_.nodes + settings_.quickSearchNodes);
    if (settings_.quickSearchNodes > 0) branch(0, branchingMask_);
    if (settings_.quickSearchNodes == 0 || (stopped_ && nodeLimit_ < settings_.maxNodes)) {
      stopped_ = false;
      nodeLimit_ = settings_.maxNodes;
      if (routeBoundFits()) optimiseRoute(node(1), branchingMask_, kRouteIterations, true);
      branch(0, branchingMask_);
    }
  }
  return finished();
}

PeriodSearchOutcome Search::finished() {
  PeriodSearchOutcome outcome;
  if (stopped_) {
    outcome.reason = "the search passed " + std::to_string(settings_.maxNodes) + " nodes";
    return outcome;
  }
  if (bestChoice_.empty() && best_ < kInfinite) {
    outcome.status = DirectStatus::atLeastCutoff;
    return outcome;
  }
  if (bestChoice_.empty()) {
    outcome.status = DirectStatus::infeasible;
    outcome.reason = "no choice of products per machine serves every product within the capacities";
    return outcome;
  }
  outcome.status = DirectStatus::optimal;
  outcome.objective = best_;
  outcome.choice = bestChoice_;
  return outcome;
}

}  // namespace

PeriodSearchOutcome searchPeriod(const PeriodProblem& problem, const DirectSettings& settings,
                                 std::vector<std::vector<uint64_t>> sets,
                                 const std::vector<int64_t>& blockCapacity,
                                 const DirectChoice* incumbent, DirectStats& stats) {
  Search search(problem, settings, std::move(sets), blockCapacity, stats);
  return search.run(incumbent);
}
