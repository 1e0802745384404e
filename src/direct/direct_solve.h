#pragma once

// The exact optimum of one period model without the MILP solver. Once it is fixed which
// machines serve which products, the routing has no capacity (each product pair's transfer
// goes whole to a cheapest pair of machines that serve its two products) and the workloads
// only decide whether that assignment is possible. So a branch and bound over the machines,
// each taking one of its maximal sets of products, finds the optimum.
// docs/direct-evaluator.md gives the argument and the data that is left to the MILP.
//
// Pure: no globals, no output; concurrent calls on different problems are safe.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "direct/period_problem.h"

enum class DirectStatus {
  optimal,     // the model's optimum is `objective`, `solution` one optimal solution
  infeasible,  // the model has no solution (`reason` says which rows cannot hold)
  unproven,    // not decided here (`reason` says why): the caller solves the model as a MILP
  // With a cutoff: no solution costs less than DirectSettings::cutoff (the model may also have
  // none at all); the optimum is not known.
  atLeastCutoff,
};

// A node count no search reaches: the search runs to its end.
constexpr long long kNoNodeCap = std::numeric_limits<long long>::max() / 4;
// A cutoff above every objective the search accepts: none.
constexpr int64_t kNoCutoff = std::numeric_limits<int64_t>::max() / 4;

// Limits that keep a solve short; past one the answer is unproven.
struct DirectSettings {
  int maxSetsPerMachine = 20000;  // maximal product sets of one machine
  // Branch-and-bound nodes. None by default: the answer is exact however long the search runs,
  // and a model that takes it millions of nodes can take the MILP far longer (a row of 8 x 8
  // that the search settles in 5.7 million nodes, about 2 s, had the MILP busy for 26 minutes).
  long long maxNodes = kNoNodeCap;
  // Nodes searched on the cheaper bounds before the search starts again with the route bound
  // too (0: with it from the start).
  long long quickSearchNodes = 10000;
  // Set: called with the nodes so far after every `pulseNodes` nodes, so that a caller can say
  // that a long solve is still going. It changes nothing in the search.
  std::function<void(long long nodes)> pulse;
  long long pulseNodes = 1 << 16;
  // The machines priced 0 to and from every machine (those missing from the row) searched as
  // one machine, whose sets are the largest unions of one set of each.
  bool mergeFreeMachines = true;
  // Only solutions that cost less than this are looked for: the search either finds the
  // optimum, below it, or proves that the optimum is at least this (atLeastCutoff) and stops.
  int64_t cutoff = kNoCutoff;
};

// The products each machine serves, one bit per product (bit q: product q), per machine.
using DirectChoice = std::vector<uint64_t>;

// One solution of the period model, every variable of it, by index (machines i, k; products
// q, r), as the rows of the model hold them.
class DirectSolution {
 public:
  int machines() const { return machines_; }
  int products() const { return products_; }
  // Y(i,q): machine i serves product q.
  bool serves(int i, int q) const { return (served_[i] >> q & 1) != 0; }
  // US(i): machine i is in use.
  bool inUse(int i) const { return inUse_[i] != 0; }
  // H(i): the workload of machine i.
  int64_t workload(int i) const { return workload_[i]; }
  // ZZ(i,q): H(i) when machine i serves product q, else 0.
  int64_t share(int i, int q) const { return serves(i, q) ? workload_[i] : 0; }
  // Z(i,k,q,r): for q != r, machine i serves q and machine k serves r; 0 for q = r.
  bool pairServes(int i, int k, int q, int r) const {
    return q != r && serves(i, q) && serves(k, r);
  }
  // W(i,k,q,r): the transfer from q to r that goes from machine i to machine k.
  int64_t routed(int i, int k, int q, int r) const {
    const size_t pair = static_cast<size_t>(q) * products_ + r;
    return routeFrom_[pair] == i && routeTo_[pair] == k ? routeAmount_[pair] : 0;
  }
  // F(i,k): the total flow from machine i to machine k.
  int64_t flow(int i, int k) const { return flow_[static_cast<size_t>(i) * machines_ + k]; }
  // The product sets of the choice found, one per machine (maximal sets, unless they are those
  // of the incumbent handed in): a warm incumbent for a solve of the same period with another
  // row. serves() may be a subset of it.
  const DirectChoice& choice() const { return choice_; }

 private:
  friend class DirectSolutionBuilder;
  int machines_ = 0;
  int products_ = 0;
  std::vector<uint64_t> served_;
  std::vector<char> inUse_;
  std::vector<int64_t> workload_;
  std::vector<int> routeFrom_, routeTo_;  // [q * products + r]: the pair that carries it, or -1
  std::vector<int64_t> routeAmount_;
  std::vector<int64_t> flow_;
  DirectChoice choice_;
};

// What a solve counted.
struct DirectStats {
  long long nodes = 0;         // branch-and-bound nodes created
  long long leaves = 0;        // complete choices that improved the best one
  long long maximalSets = 0;   // maximal product sets over all machines
  int branchingMachines = 0;   // machines left with more than one set after the root
  int mergedMachines = 0;      // machines searched as one (0: none)
  bool incumbentUsed = false;  // the warm incumbent was valid and set the first upper bound
};

struct DirectResult {
  DirectStatus status = DirectStatus::unproven;
  std::string reason;     // for infeasible and unproven: why, naming rows and values
  int64_t objective = 0;  // the exact optimum when optimal
  DirectStats stats;
  DirectSolution solution;  // when optimal
};

// Solves the period model `problem`. `incumbent` (may be null): the choice of an optimal solve
// of the same period with another row; when it is valid here its cost is the first upper
// bound, so that the search only looks for cheaper choices.
DirectResult solvePeriodDirect(const PeriodProblem& problem, const DirectSettings& settings = {},
                               const DirectChoice* incumbent = nullptr);

// The first period of `data` whose model has no solution (-1: none), with the rows that cannot
// hold in `reason`. Whether a period has a solution does not depend on the layout (distances
// only price the flows), so each period is solved once, with every flow free: the first
// assignment of products to machines that fits their capacities ends the search. A period the
// search cannot decide within a node limit counts as one with a solution.
int periodWithoutSolution(const Instance& data, std::string& reason);
