#include "eval/milp_doubt.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int64_t kLargeModelNumber = 1000000;

bool large(int64_t value) { return value > kLargeModelNumber || value < -kLargeModelNumber; }

}  // namespace

bool milpNoSolutionInDoubt(const Instance& data, int period) {
  const size_t s = static_cast<size_t>(period);
  for (size_t i = 0; i < static_cast<size_t>(data.machines); ++i) {
    if (large(data.capacityMax[i]) || large(data.capacityMin[i])) return true;
  }
  // The block that covers the total demand and the one that routes the whole transfer have
  // these sums as right-hand sides.
  int64_t totalDemand = 0;
  int64_t totalTransfer = 0;
  for (size_t q = 0; q < static_cast<size_t>(data.products); ++q) {
    const int64_t demand = data.demand[q][s];
    if (large(demand)) return true;
    totalDemand += demand;
    for (size_t r = 0; r < static_cast<size_t>(data.products); ++r) {
      if (q == r) continue;
      const int64_t amount = data.transfer[s][q][r];
      if (large(amount)) return true;
      totalTransfer += amount;
    }
  }
  return large(totalDemand) || large(totalTransfer);
}
