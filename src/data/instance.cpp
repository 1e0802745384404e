/*
 * Builds zeroed instances, compares them, turns sizes and wide integers into text, and computes
 * the sums that bound a plan's cost. The sums loop over the sizes stored in the instance, not
 * those of its vectors, so the two must agree, as makeInstance sets them up. Totals are 64-bit
 * because a sum of 32-bit entries can leave the 32-bit range.
 */
#include "data/instance.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

Instance makeInstance(int machines, int products, int periods) {
  Instance data;
  data.machines = machines;
  data.products = products;
  data.periods = periods;
  data.distance.assign(machines, std::vector<int32_t>(machines, 0));
  data.capable.assign(machines, std::vector<int32_t>(products, 0));
  data.transfer.assign(periods, IntMatrix(products, std::vector<int32_t>(products, 0)));
  data.demand.assign(products, std::vector<int32_t>(periods, 0));
  data.rearrangementCost.assign(machines, 0);
  data.capacityMax.assign(machines, 0);
  data.capacityMin.assign(machines, 0);
  return data;
}

bool operator==(const Instance& a, const Instance& b) {
  // The sizes are compared first, so instances of different sizes are told apart without looking
  // at their tables.
  return a.machines == b.machines && a.products == b.products && a.periods == b.periods &&
         a.distance == b.distance && a.capable == b.capable && a.transfer == b.transfer &&
         a.demand == b.demand && a.rearrangementCost == b.rearrangementCost &&
         a.capacityMax == b.capacityMax && a.capacityMin == b.capacityMin;
}

std::string sizesText(int machines, int products, int periods) {
  const auto counted = [](int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  return counted(machines, "machine", "machines") + ", " +
         counted(products, "product", "products") + ", " + counted(periods, "period", "periods");
}

std::string decimalText(__int128 value) {
  std::string digits;
  const bool negative = value < 0;
  // The body runs once even for 0, which would otherwise give no digit.
  do {
    // The remainder of a negative value is negative or 0, so each digit is negated alone; negating
    // the whole value would overflow for the smallest 128-bit number. For -120 the digits come as
    // 0, 2, 1, then the sign, and are reversed.
    const int digit = static_cast<int>(value % 10);
    digits += static_cast<char>('0' + (digit < 0 ? -digit : digit));
    value /= 10;
  } while (value != 0);
  if (negative) digits += '-';
  std::reverse(digits.begin(), digits.end());
  return digits;
}

long long periodTotalTransfer(const Instance& data, int period) {
  long long total = 0;
  for (int q = 0; q < data.products; ++q)
    for (int r = 0; r < data.products; ++r)
      if (q != r) total += std::max(data.transfer[period][q][r], 0);
  return total;
}

long long largestMachinePairFlow(const Instance& data, int period) {
  const int n = data.machines, p = data.products;
  // reach[i][r]: what machine i's products send to product r; then the pair's flow sums it
  // over the products of k (the transfers between one product and itself are no flow).
  std::vector<std::vector<long long>> reach(static_cast<size_t>(n),
                                            std::vector<long long>(static_cast<size_t>(p), 0));
  // If machine 0 makes products 0 and 1, which send 5 and 7 to product 2, reach[0][2] is 12; a
  // machine making only product 2 then receives a flow of 12 from machine 0.
  for (int i = 0; i < n; ++i)
    for (int q = 0; q < p; ++q)
      if (data.capable[i][q] > 0)
        for (int r = 0; r < p; ++r)
          if (r != q) reach[i][r] += std::max(data.transfer[period][q][r], 0);
  long long largest = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      // Both orders of a pair are tried, since the flow from i to k can differ from the flow back.
      if (i == k) continue;
      long long flow = 0;
      for (int r = 0; r < p; ++r)
        if (data.capable[k][r] > 0) flow += reach[i][r];
      largest = std::max(largest, flow);
    }
  return largest;
}

long long distanceSum(const Instance& data) {
  long long sum = 0;
  // Each entry is widened before its absolute value is taken, because that of -2147483648 does not
  // fit in 32 bits.
  for (int u = 0; u < data.machines; ++u)
    for (int v = 0; v < data.machines; ++v)
      if (u != v) sum += std::llabs(static_cast<long long>(data.distance[u][v]));
  return sum;
}
