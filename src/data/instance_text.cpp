/*
 * Turns an instance into tab-separated text and derives its digest from that same text.
 * instanceText appends the sections in a fixed order through the two row and header helpers, and
 * instanceDigest hashes the finished string. Rewording a title or reordering sections therefore
 * also gives existing instances new digests.
 */
#include "data/instance_text.h"

#include <xxhash.h>

#include <cstdio>

namespace {

void appendRow(std::string& text, int label, const std::vector<int32_t>& values) {
  text += std::to_string(label);
  for (int32_t value : values) text += "\t" + std::to_string(value);
  text += "\n";
}

// "LOC\tL0\tL1..." and the like: the second header line of a matrix section.
std::string columnNames(const char* first, const char* prefix, int count) {
  std::string line = first;
  for (int n = 0; n < count; ++n) line += "\t" + std::string(prefix) + std::to_string(n);
  return line + "\n";
}

}  // namespace

std::string instanceText(const Instance& data) {
  const int n = data.machines, p = data.products, t = data.periods;
  std::string text;
  text += "Distance between locations (from row to column)\n";
  text += columnNames("LOC", "L", n);
  for (int u = 0; u < n; ++u) appendRow(text, u + 1, data.distance[u]);
  text += "Machine capability (1 = machine can process product)\n";
  text += columnNames("MACH", "P", p);
  for (int i = 0; i < n; ++i) appendRow(text, i + 1, data.capable[i]);
  text += "Transfer quantities between products, periods 1 to " + std::to_string(t) +
          " one after the other\n";
  text += columnNames("ROW", "P", p);
  // Labels run on across periods instead of restarting: with p = 3, period s = 1 starts at row 1 *
  // 3 + 0 + 1 = 4.
  for (int s = 0; s < t; ++s)
    for (int q = 0; q < p; ++q) appendRow(text, s * p + q + 1, data.transfer[s][q]);
  text += "Product demand per period\n";
  // Built by hand because columnNames counts from 0, while the period columns start at T1.
  std::string periods = "PROD";
  for (int s = 0; s < t; ++s) periods += "\tT" + std::to_string(s + 1);
  text += periods + "\n";
  for (int q = 0; q < p; ++q) appendRow(text, q + 1, data.demand[q]);
  text += "Rearrangement cost per location\n";
  for (int u = 0; u < n; ++u) appendRow(text, u + 1, {data.rearrangementCost[u]});
  text += "Maximum machine capacity\n";
  for (int i = 0; i < n; ++i) appendRow(text, i + 1, {data.capacityMax[i]});
  text += "Minimum machine capacity\n";
  for (int i = 0; i < n; ++i) appendRow(text, i + 1, {data.capacityMin[i]});
  return text;
}

std::string instanceDigest(const Instance& data) {
  const std::string text = instanceText(data);
  const XXH128_hash_t hash = XXH3_128bits(text.data(), text.size());
  char digits[40];
  // Zero padding keeps each half at 16 digits; without it, different pairs of halves could print
  // the same string. The 32 digits and the terminating null fit in the 40 bytes.
  std::snprintf(digits, sizeof digits, "%016llx%016llx",
                static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return digits;
}
