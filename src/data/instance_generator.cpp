#include "data/instance_generator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// SplitMix64: a small generator whose sequence is fixed by its seed, on every platform.
class Draws {
 public:
  explicit Draws(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A whole number from `low` to `high`, every one equally likely.
  int between(int low, int high) {
    const uint64_t range = static_cast<uint64_t>(high - low) + 1;
    const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t value = next();
    while (value >= limit) value = next();
    return low + static_cast<int>(value % range);
  }
  // True with probability `percent` / 100.
  bool chance(int percent) { return between(1, 100) <= percent; }

 private:
  uint64_t state_;
};

struct Shape {
  int capablePercent;     // chance that a machine can serve a product
  double productsServed;  // products whose mean demand a machine's upper capacity covers
};

Shape shapeOf(Tightness tightness) {
  switch (tightness) {
    case Tightness::tight:
      return {35, 1.4};
    case Tightness::medium:
      return {45, 1.8};
    case Tightness::loose:
      return {60, 2.4};
  }
  return {45, 1.8};
}

// A bound on the cost of every plan, rows that repeat machines included: the total transfer
// times the largest cost per unit of flow (bounded here by the sum over location pairs of the
// larger distance), plus the rearrangement costs paid at every change of period. It is at least
// the reader's bound on the permutation plans and every plan's own bound, so that a generated
// file is taken and every plan of it, whatever its rows, is costed.
long double costBound(const Instance& data) {
  long double transfer = 0;
  for (const IntMatrix& period : data.transfer)
    for (int q = 0; q < data.products; ++q)
      for (int r = 0; r < data.products; ++r)
        if (q != r) transfer += period[q][r];
  long double unit = 0;
  for (int u = 0; u < data.machines; ++u)
    for (int v = u + 1; v < data.machines; ++v)
      unit += std::max(data.distance[u][v], data.distance[v][u]);
  long double rearrangement = 0;
  for (int32_t cost : data.rearrangementCost) rearrangement += cost;
  return transfer * unit + (data.periods - 1) * rearrangement;
}

}  // namespace

bool parseTightness(const std::string& text, Tightness& tightness) {
  if (text == "tight") {
    tightness = Tightness::tight;
  } else if (text == "medium") {
    tightness = Tightness::medium;
  } else if (text == "loose") {
    tightness = Tightness::loose;
  } else {
    return false;
  }
  return true;
}

const char* tightnessName(Tightness tightness) {
  switch (tightness) {
    case Tightness::tight:
      return "tight";
    case Tightness::medium:
      return "medium";
    case Tightness::loose:
      return "loose";
  }
  return "medium";
}

Instance generateInstance(const GeneratorSettings& settings) {
  const int n = settings.machines, p = settings.products, t = settings.periods;
  // The sizes and the tightness are part of the seed: two instances of other sizes share no
  // draws.
  Draws draws(static_cast<uint64_t>(settings.seed) * 0x100000001b3ULL ^
              (static_cast<uint64_t>(n) << 40) ^ (static_cast<uint64_t>(p) << 24) ^
              (static_cast<uint64_t>(t) << 8) ^ static_cast<uint64_t>(settings.tightness));
  const Shape shape = shapeOf(settings.tightness);
  Instance data = makeInstance(n, p, t);

  // Locations on the cells of a near-square grid, in a random order of the cells.
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int rows = (n + columns - 1) / columns;
  std::vector<int> cells(static_cast<size_t>(columns * rows));
  for (size_t c = 0; c < cells.size(); ++c) cells[c] = static_cast<int>(c);
  for (size_t c = cells.size(); c-- > 1;)
    std::swap(cells[c], cells[static_cast<size_t>(draws.between(0, static_cast<int>(c)))]);
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v)
      data.distance[u][v] = 10 * (std::abs(cells[u] / columns - cells[v] / columns) +
                                  std::abs(cells[u] % columns - cells[v] % columns));

  // Capabilities: a machine can serve about as many products as at the classic six, whatever
  // the number of products (a machine serves a few products, not a share of all); machine i can
  // always serve product i mod P and product q always has machine q mod N, so that nobody is
  // left out.
  const int capablePercent = p <= kDesignProducts
                                 ? shape.capablePercent
                                 : std::max(1, shape.capablePercent * kDesignProducts / p);
  for (int i = 0; i < n; ++i)
    for (int q = 0; q < p; ++q) data.capable[i][q] = draws.chance(capablePercent) ? 1 : 0;
  for (int i = 0; i < n; ++i) data.capable[i][i % p] = 1;
  for (int q = 0; q < p; ++q) data.capable[q % n][q] = 1;

  for (int q = 0; q < p; ++q)
    for (int s = 0; s < t; ++s) data.demand[q][s] = draws.between(30, 70);

  // An upper capacity that covers `productsServed` mean demands (and a fair share of the total
  // when there are many products per machine), never below 75: every product fits on one
  // machine, and together the machines cover every period's demand.
  const double share = 50.0 * std::max(shape.productsServed, 1.25 * p / n);
  const int target = std::max(80, static_cast<int>(share));
  for (int i = 0; i < n; ++i) {
    data.capacityMax[i] = draws.between(std::max(75, target * 90 / 100), target * 110 / 100);
    data.capacityMin[i] = draws.between(5, 20);
  }
  for (int u = 0; u < n; ++u) data.rearrangementCost[u] = draws.between(100, 350);

  // Transfers: period 0 has a flow on about 45 % of the product pairs; each later period keeps
  // a pair's flow with chance 70 % (its amount changed by up to a quarter) and draws the other
  // pairs anew. The largest amount is lowered until every plan's cost fits in 32 bits.
  const uint64_t transferSeed = draws.next();
  for (int largest = 60;; largest = std::max(1, largest * 3 / 4)) {
    Draws flows(transferSeed);
    for (int s = 0; s < t; ++s)
      for (int q = 0; q < p; ++q)
        for (int r = 0; r < p; ++r) {
          int32_t& amount = data.transfer[s][q][r];
          amount = 0;
          if (q == r) continue;
          const int32_t before = s > 0 ? data.transfer[s - 1][q][r] : 0;
          if (s > 0 && before > 0 && flows.chance(70)) {
            const int change = std::max(1, before / 4);
            amount = std::clamp(before + flows.between(-change, change), 1, largest);
          } else if (flows.chance(45)) {
            amount = flows.between(1, largest);
          }
        }
    if (costBound(data) < 0.9L * 2147483647.0L || largest == 1) break;
  }
  return data;
}
