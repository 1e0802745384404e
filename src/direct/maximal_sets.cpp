#include "direct/maximal_sets.h"

#include <algorithm>
#include <limits>

namespace {

// Include-or-skip over the products of positive demand in ascending demand. A set is maximal
// when what is left of the capacity is below the demand of every product skipped while it
// still fitted (one skipped because it no longer fitted fits no later set either), so only the
// smallest such demand is carried along.
struct Enumeration {
  std::vector<int> items;          // products of positive demand that fit alone, ascending
  std::vector<int64_t> weight;     // their demands
  std::vector<int64_t> suffixSum;  // suffixSum[n]: demand of items n.. together
  uint64_t base = 0;               // products of demand 0 or less: in every maximal set
  int limit = 0;
  long long stepsLeft = 0;
  std::vector<uint64_t>* sets = nullptr;
  bool overflow = false;

  void emit(uint64_t chosen) {
    if (static_cast<int>(sets->size()) >= limit) {
      overflow = true;
      return;
    }
    sets->push_back(base | chosen);
  }

  void visit(size_t n, int64_t left, uint64_t chosen, int64_t smallestSkipped) {
    if (overflow) return;
    if (--stepsLeft < 0) {
      overflow = true;
      return;
    }
    // Even with every later item the capacity left would still take a skipped product.
    if (left - suffixSum[n] >= smallestSkipped) return;
    // Ascending demands: once one item does not fit, none after it does.
    if (n == items.size() || weight[n] > left) {
      if (left < smallestSkipped) emit(chosen);
      return;
    }
    visit(n + 1, left - weight[n], chosen | (uint64_t(1) << items[n]), smallestSkipped);
    visit(n + 1, left, chosen, std::min(smallestSkipped, weight[n]));
  }
};

}  // namespace

bool maximalProductSets(uint64_t allowed, const std::vector<int64_t>& demand, int64_t capacity,
                        int limit, std::vector<uint64_t>& sets) {
  Enumeration e;
  int64_t left = capacity;
  for (size_t q = 0; q < demand.size(); ++q) {
    if ((allowed >> q & 1) == 0) continue;
    if (demand[q] <= 0) {
      e.base |= uint64_t(1) << q;
      left -= demand[q];
    }
  }
  if (left < 0) return true;  // not even the products that lower the workload fit
  for (size_t q = 0; q < demand.size(); ++q)
    if ((allowed >> q & 1) != 0 && demand[q] > 0 && demand[q] <= left)
      e.items.push_back(static_cast<int>(q));
  std::stable_sort(e.items.begin(), e.items.end(),
                   [&](int a, int b) { return demand[a] < demand[b]; });
  for (int q : e.items) e.weight.push_back(demand[q]);
  e.suffixSum.assign(e.items.size() + 1, 0);
  for (size_t n = e.items.size(); n-- > 0;) e.suffixSum[n] = e.suffixSum[n + 1] + e.weight[n];
  e.limit = limit;
  e.stepsLeft = 64LL * std::max(limit, 1);
  e.sets = &sets;
  e.visit(0, left, 0, std::numeric_limits<int64_t>::max());
  return !e.overflow;
}
