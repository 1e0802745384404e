#pragma once

#include <string>
#include <vector>

#include "data/instance.h"
#include "plan/plan.h"

// An instance of the classic sizes whose numbers tell where they came from:
// distance[u][v] = 10(u+1) + (v+1) off the diagonal (so d(0,1) = 12, d(5,4) = 65),
// capable[i][q] = 0 exactly when (i + q) is a multiple of 3 (machine 0 cannot serve product 0),
// transfer[s][q][r] = 100(s+1) + 10q + r off the diagonal (period 1: 6825 in all),
// demand[q][s] = 10(q+1) + s, rearrangementCost[u] = 2^u,
// capacityMax[i] = 200 + i, capacityMin[i] = i (machine 0 has a lower capacity of 0).
inline Instance labelledInstance() {
  Instance data = makeDesignInstance();
  for (int u = 0; u < data.machines; ++u)
    for (int v = 0; v < data.machines; ++v) data.distance[u][v] = u == v ? 0 : 10 * (u + 1) + v + 1;
  for (int i = 0; i < data.machines; ++i)
    for (int q = 0; q < data.products; ++q) data.capable[i][q] = (i + q) % 3 == 0 ? 0 : 1;
  for (int s = 0; s < data.periods; ++s)
    for (int q = 0; q < data.products; ++q)
      for (int r = 0; r < data.products; ++r)
        data.transfer[s][q][r] = q == r ? 0 : 100 * (s + 1) + 10 * q + r;
  for (int q = 0; q < data.products; ++q)
    for (int s = 0; s < data.periods; ++s) data.demand[q][s] = 10 * (q + 1) + s;
  for (int u = 0; u < data.machines; ++u) data.rearrangementCost[u] = 1 << u;
  for (int i = 0; i < data.machines; ++i) {
    data.capacityMax[i] = 200 + i;
    data.capacityMin[i] = i;
  }
  return data;
}

inline LayoutPlan planOf(const PlanRow& row0, const PlanRow& row1, const PlanRow& row2) {
  return LayoutPlan{row0, row1, row2};
}

inline const PlanRow kIdentityRow = {0, 1, 2, 3, 4, 5};

// The text split at its line ends; the last element is what follows the last line end.
inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// The index of the first line equal to `text` at or after line `from`: where a block starts,
// found by its first line. lines.size() when there is none.
inline size_t findLine(const std::vector<std::string>& lines, const std::string& text,
                       size_t from = 0) {
  for (size_t n = from; n < lines.size(); ++n)
    if (lines[n] == text) return n;
  return lines.size();
}

inline size_t lineEnds(const std::string& text) {
  size_t count = 0;
  for (char c : text) count += c == '\n';
  return count;
}
