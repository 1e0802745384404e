/*
 * Turns text and numbers into strings for the page's HTML and SVG, and picks the rows of a best
 * result that one period needs. The number and colour helpers both print through the same printf
 * wrapper. The row helpers scan the reported variables afresh on each call and keep no state
 * between calls. The cut to the largest flows works on flows already merged by machine pair, so
 * its limit counts pairs and not rows.
 */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "report_page/page_parts.h"

namespace page_detail {

std::string escapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the ampersand of an entity just added is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string format(const char* pattern, ...) {
  char buffer[256];
  va_list args;
  va_start(args, pattern);
  const int length = std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  if (length < 0) return std::string();
  if (static_cast<size_t>(length) < sizeof buffer) return std::string(buffer, length);
  // vsnprintf returned the full length without the terminator, hence one more byte here, dropped
  // again below. The first call used up the argument list, so it has to be started anew.
  std::string large(static_cast<size_t>(length) + 1, '\0');
  va_start(args, pattern);
  std::vsnprintf(&large[0], large.size(), pattern, args);
  va_end(args);
  large.resize(static_cast<size_t>(length));
  return large;
}

std::string coordinate(double value) {
  const double rounded = std::round(value * 10.0) / 10.0;
  // Also catches negative zero: -0.04 rounds to -0.0, which compares equal to 0.0.
  if (rounded == 0.0) return "0";
  std::string text = format("%.1f", rounded);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

std::string sequentialColour(double t) {
  // The viridis scale at t = 0, 0.1, ..., 1.
  static const int kStops[11][3] = {{68, 1, 84},    {72, 36, 117},  {65, 68, 135},  {53, 95, 141},
                                    {42, 120, 142}, {33, 145, 140}, {34, 168, 132}, {68, 191, 112},
                                    {122, 209, 81}, {189, 223, 38}, {253, 231, 37}};
  t = std::clamp(t, 0.0, 1.0);
  const double position = t * 10.0;
  // Capped at 9 so that low + 1 stays inside the table: t = 1 gives low 9 and part 1, the last
  // stop. For t = 0.25, low is 2 and part 0.5, so red is 65 + (53 - 65) * 0.5 = 59.
  const int low = std::min(9, static_cast<int>(position));
  const double part = position - low;
  int rgb[3];
  for (int c = 0; c < 3; ++c) {
    rgb[c] = static_cast<int>(
        std::lround(kStops[low][c] + (kStops[low + 1][c] - kStops[low][c]) * part));
  }
  return format("#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
}

std::vector<Flow> periodFlows(const BestResults& best, int period) {
  std::vector<Flow> flows;
  for (const ReportedVariable& variable : best.variables) {
    if (variable.stem != "F" || variable.indices.size() != 3) continue;
    const int from = variable.indices[0];
    const int to = variable.indices[1];
    // Flow that stays on one machine travels no distance and is not drawn.
    if (variable.indices[2] != period || from == to || !(variable.value > 0.0)) continue;
    // Repeated rows of a machine pair add up in the entry of the first one, which keeps its place
    // in the list.
    bool merged = false;
    for (Flow& flow : flows) {
      if (flow.from == from && flow.to == to) {
        flow.amount += variable.value;
        merged = true;
      }
    }
    if (!merged) flows.push_back({from, to, variable.value});
  }
  return flows;
}

std::vector<Flow> drawnFlows(const BestResults& best, int period) {
  std::vector<Flow> flows = periodFlows(best, period);
  if (flows.size() <= kMostDrawnFlows) return flows;
  std::vector<size_t> order(flows.size());
  for (size_t n = 0; n < order.size(); ++n) order[n] = n;
  // Sorts positions, not flows, so the listed order can be restored after the cut; stability lets
  // the earlier of equal amounts stay.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return flows[a].amount > flows[b].amount; });
  order.resize(kMostDrawnFlows);
  std::sort(order.begin(), order.end());
  std::vector<Flow> drawn;
  for (size_t n : order) drawn.push_back(flows[n]);
  return drawn;
}

std::vector<int> servedProducts(const BestResults& best, int machine, int period) {
  std::vector<int> products;
  for (const ReportedVariable& variable : best.variables) {
    if (variable.stem != "Y" || variable.indices.size() != 3) continue;
    if (variable.indices[0] != machine || variable.indices[2] != period) continue;
    // A value of 0.5 or more counts as served, so 0.9999 passes; written negated, the test also
    // skips NaN.
    if (!(variable.value >= 0.5)) continue;
    if (std::find(products.begin(), products.end(), variable.indices[1]) == products.end())
      products.push_back(variable.indices[1]);
  }
  std::sort(products.begin(), products.end());
  return products;
}

}  // namespace page_detail
