#include "direct/maximal_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

int64_t demandOf(uint64_t set, const std::vector<int64_t>& demand) {
  int64_t total = 0;
  for (size_t q = 0; q < demand.size(); ++q)
    if ((set >> q & 1) != 0) total += demand[q];
  return total;
}

// Every subset of `allowed` within the capacity to which no further product of `allowed` can
// be added, by trying all subsets.
std::vector<uint64_t> maximalByEnumeration(uint64_t allowed, const std::vector<int64_t>& demand,
                                           int64_t capacity) {
  std::vector<uint64_t> sets;
  const uint64_t all = (uint64_t(1) << demand.size()) - 1;
  for (uint64_t set = 0; set <= all; ++set) {
    if ((set & ~allowed) != 0 || demandOf(set, demand) > capacity) continue;
    bool maximal = true;
    for (size_t q = 0; q < demand.size(); ++q) {
      const uint64_t more = set | uint64_t(1) << q;
      if (more != set && (allowed >> q & 1) != 0 && demandOf(more, demand) <= capacity)
        maximal = false;
    }
    if (maximal) sets.push_back(set);
  }
  return sets;
}

TEST(MaximalProductSets, AreTheMaximalSetsOfAllSubsets) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const int products = 1 + static_cast<int>(random() % 10);
    std::vector<int64_t> demand(products);
    // Demands of 0 and below, equal demands and ones above the capacity all occur.
    for (int64_t& d : demand) d = static_cast<int64_t>(random() % 50) - 10;
    const uint64_t allowed = random() & ((uint64_t(1) << products) - 1);
    const int64_t capacity = static_cast<int64_t>(random() % 120);
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<uint64_t> sets;
    ASSERT_TRUE(maximalProductSets(allowed, demand, capacity, 100000, sets));
    std::sort(sets.begin(), sets.end());
    EXPECT_EQ(sets, maximalByEnumeration(allowed, demand, capacity));
  }
}

TEST(MaximalProductSets, ProductsOfNoDemandAreInEverySet) {
  std::vector<uint64_t> sets;
  ASSERT_TRUE(maximalProductSets(0b1111, {0, 10, -5, 10}, 10, 100, sets));
  // Capacity 10, raised to 15 by product 2: products 1 and 3 together need 20.
  std::sort(sets.begin(), sets.end());
  EXPECT_EQ(sets, (std::vector<uint64_t>{0b0111, 0b1101}));
}

TEST(MaximalProductSets, StopsPastTheLimit) {
  // Ten equal products, room for five: 252 maximal sets.
  const std::vector<int64_t> demand(10, 10);
  std::vector<uint64_t> sets;
  EXPECT_TRUE(maximalProductSets(0x3ff, demand, 50, 252, sets));
  EXPECT_EQ(sets.size(), 252u);
  sets.clear();
  EXPECT_FALSE(maximalProductSets(0x3ff, demand, 50, 251, sets));
}

}  // namespace
