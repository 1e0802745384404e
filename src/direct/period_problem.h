#pragma once

// One period model as data: what the period model of a plan row holds, for any number of
// machines (also the number of locations) and products. The values are those the model file
// writes, 32-bit as it writes them; only the objective coefficients are sums and so 64-bit.

#include <cstdint>
#include <vector>

#include "data/instance.h"
#include "plan/plan.h"

struct PeriodProblem {
  int machines = 0;  // N, also the number of locations of the row
  int products = 0;  // P
  // [i * machines + k]: the objective coefficient of F(i,k), the sum of the distances from the
  // locations of machine i to those of machine k (0 for a machine missing from the row). The
  // diagonal is not read: F(i,i) has no objective line.
  std::vector<int64_t> pairPrice;
  std::vector<int32_t> capable;      // [i * products + q]
  std::vector<int32_t> transfer;     // [q * products + r]: product q to product r; diagonal unused
  std::vector<int32_t> demand;       // [q]
  std::vector<int32_t> capacityMax;  // [i]
  std::vector<int32_t> capacityMin;  // [i]

  int64_t price(int i, int k) const { return pairPrice[static_cast<size_t>(i) * machines + k]; }
  int32_t capability(int i, int q) const { return capable[static_cast<size_t>(i) * products + q]; }
  int32_t transferOf(int q, int r) const { return transfer[static_cast<size_t>(q) * products + r]; }
};

// Returns the N x N objective coefficients of F for a row of `locations` entries: row[u] is the
// machine on location u (0 to machines - 1) and distance[u * locations + v] the distance from u
// to v. Each ordered pair of locations of two different machines adds its distance to that
// pair, as each such pair is one objective line; the diagonal stays 0.
std::vector<int64_t> rowPairPrices(int machines, const std::vector<int32_t>& distance,
                                   const std::vector<int>& row);

// Returns the period-`period` model of `row` for the instance `data` as a PeriodProblem.
PeriodProblem periodProblem(const Instance& data, int period, const PlanRow& row);
