#pragma once

// What only the direct evaluator's own files share: the maximal product sets of one machine.

#include <cstdint>
#include <vector>

// Appends to `sets` every maximal set S of the products in `allowed` (bit q: product q) with
// demand(S) <= capacity, demand(S) being the sum of demand[q] over S; a set is maximal when no
// product of `allowed` can be added without passing the capacity. Products of demand 0 or less
// are in every maximal set. Returns false, `sets` then incomplete, when there are more than
// `limit` sets or finding them takes more than 64 x `limit` steps.
bool maximalProductSets(uint64_t allowed, const std::vector<int64_t>& demand, int64_t capacity,
                        int limit, std::vector<uint64_t>& sets);
