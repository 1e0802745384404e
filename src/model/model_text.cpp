#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "data/instance.h"
#include "model/model_writer.h"

namespace {

// Appends `format` to `out` with each "%d" replaced by the next of `values` in signed decimal,
// as printf would write it. Keeping the formats as printf strings lets the text be read against
// the model's line formats one to one, without printf's per-call cost.
void appendFormatted(std::string& out, const char* format, std::initializer_list<int32_t> values) {
  const int32_t* next = values.begin();
  const char* literal = format;
  const char* c = format;
  for (; *c != '\0'; ++c) {
    if (c[0] == '%' && c[1] == 'd') {
      out.append(literal, static_cast<size_t>(c - literal));
      char digits[12];
      const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, *next++);
      out.append(digits, written.ptr);
      ++c;
      literal = c + 1;
    }
  }
  out.append(literal, static_cast<size_t>(c - literal));
}

// Sums in 32-bit arithmetic, wrapping rather than overflowing (the reader refuses data whose
// period totals do not fit, so the wrap is never seen with read data).
int32_t wrappedSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t totalTransfer(const Instance& data, int s) {
  int32_t total = 0;
  for (int q = 0; q < kMachines; ++q)
    for (int r = 0; r < kMachines; ++r)
      if (r != q) total = wrappedSum(total, data.transfer[s][q][r]);
  return total;
}

int32_t totalDemand(const Instance& data, int s) {
  int32_t total = 0;
  for (int q = 0; q < kMachines; ++q) total = wrappedSum(total, data.demand[q][s]);
  return total;
}

// The flow cost lines of period s: one per ordered pair of a location of machine i and a
// location of another machine k at a nonzero distance, machine pair first.
void appendPeriodObjective(std::string& out, const Instance& data, const LayoutPlan& plan,
                           const PlacementMatrix& x, int s) {
  for (int i = 0; i < kMachines; ++i)
    for (int k = 0; k < kMachines; ++k) {
      if (k == i) continue;
      for (int u = 0; u < kMachines; ++u) {
        if (x[s][i][u] != 1) continue;
        for (int v = 0; v < kMachines; ++v)
          if (v != u && x[s][k][v] == 1 && data.distance[u][v] != 0)
            appendFormatted(out, "+%dF(%d,%d)\n", {data.distance[u][v], plan[s][u], plan[s][v]});
      }
    }
}

// The same lines for all three periods, the period innermost, so that the lines of one machine
// pair follow the locations the machines hold rather than the period order.
void appendThreePeriodObjective(std::string& out, const Instance& data, const LayoutPlan& plan,
                                const PlacementMatrix& x) {
  for (int i = 0; i < kMachines; ++i)
    for (int k = 0; k < kMachines; ++k) {
      if (k == i) continue;
      for (int u = 0; u < kMachines; ++u)
        for (int v = 0; v < kMachines; ++v) {
          if (v == u || data.distance[u][v] == 0) continue;
          for (int s = 0; s < kPeriods; ++s)
            if (x[s][i][u] == 1 && x[s][k][v] == 1)
              appendFormatted(out, "+%dF(%d,%d,%d)\n",
                              {data.distance[u][v], plan[s][u], plan[s][v], s});
        }
    }
}

// The plan-independent part of the period-s model, from "SUBJECT TO" to "END".
void appendPeriodConstraints(std::string& out, const Instance& data, int s) {
  out += "SUBJECT TO\n";
  for (int q = 0; q < kMachines; ++q) {
    for (int i = 0; i < kMachines; ++i)
      appendFormatted(out, "+%dY(%d,%d)\n", {data.capable[i][q], i, q});
    out += ">=1\n";
  }
  for (int q = 0; q < kMachines; ++q)
    for (int i = 0; i < kMachines; ++i) {
      appendFormatted(out, "Y(%d,%d)\n", {i, q});
      appendFormatted(out, "<=%d\n", {data.capable[i][q]});
    }
  // The four pair families loop over the second product first, then the first product.
  for (int r = 0; r < kMachines; ++r)
    for (int q = 0; q < kMachines; ++q) {
      if (q == r) continue;
      for (int i = 0; i < kMachines; ++i)
        for (int k = 0; k < kMachines; ++k) {
          appendFormatted(out, "W(%d,%d,%d,%d) - %dZ(%d,%d,%d,%d)\n",
                          {i, k, q, r, data.transfer[s][q][r], i, k, q, r});
          out += "<=0\n";
        }
    }
  for (int r = 0; r < kMachines; ++r)
    for (int q = 0; q < kMachines; ++q) {
      if (q == r) continue;
      for (int i = 0; i < kMachines; ++i)
        for (int k = 0; k < kMachines; ++k) {
          appendFormatted(out, "Z(%d,%d,%d,%d) - Y(%d,%d)\n", {i, k, q, r, i, q});
          out += "<=0\n";
        }
    }
  for (int r = 0; r < kMachines; ++r)
    for (int q = 0; q < kMachines; ++q) {
      if (q == r) continue;
      for (int i = 0; i < kMachines; ++i)
        for (int k = 0; k < kMachines; ++k) {
          appendFormatted(out, "Z(%d,%d,%d,%d) - Y(%d,%d)\n", {i, k, q, r, k, r});
          out += "<=0\n";
        }
    }
  for (int r = 0; r < kMachines; ++r)
    for (int q = 0; q < kMachines; ++q) {
      if (q == r) continue;
      for (int i = 0; i < kMachines; ++i)
        for (int k = 0; k < kMachines; ++k) {
          appendFormatted(out, "Y(%d,%d) + Y(%d,%d) - Z(%d,%d,%d,%d)\n", {i, q, k, r, i, k, q, r});
          out += "<=1\n";
        }
    }
  for (int i = 0; i < kMachines; ++i)
    for (int k = 0; k < kMachines; ++k)
      for (int q = 0; q < kMachines; ++q)
        for (int r = 0; r < kMachines; ++r)
          if (r != q) appendFormatted(out, "+W(%d,%d,%d,%d)\n", {i, k, q, r});
  appendFormatted(out, "=%d\n", {totalTransfer(data, s)});
  for (int i = 0; i < kMachines; ++i)
    for (int k = 0; k < kMachines; ++k) {
      appendFormatted(out, "F(%d,%d)\n", {i, k});
      for (int q = 0; q < kMachines; ++q)
        for (int r = 0; r < kMachines; ++r)
          if (r != q) appendFormatted(out, "-W(%d,%d,%d,%d)\n", {i, k, q, r});
      out += "=0\n";
    }
  for (int q = 0; q < kMachines; ++q)
    for (int r = 0; r < kMachines; ++r) {
      if (r == q) continue;
      for (int i = 0; i < kMachines; ++i)
        for (int k = 0; k < kMachines; ++k) appendFormatted(out, "+W(%d,%d,%d,%d)\n", {i, k, q, r});
      appendFormatted(out, "=%d\n", {data.transfer[s][q][r]});
    }
  for (int i = 0; i < kMachines; ++i) appendFormatted(out, "+H(%d)\n", {i});
  appendFormatted(out, ">=%d\n", {totalDemand(data, s)});
  for (int i = 0; i < kMachines; ++i)
    for (int q = 0; q < kMachines; ++q) {
      appendFormatted(out, "US(%d) -Y(%d,%d)\n", {i, i, q});
      out += ">=0\n";
    }
  for (int i = 0; i < kMachines; ++i) {
    appendFormatted(out, "H(%d)\n", {i});
    for (int q = 0; q < kMachines; ++q)
      appendFormatted(out, "-%dY(%d,%d)\n", {data.demand[q][s], i, q});
    out += ">=0\n";
  }
  for (int i = 0; i < kMachines; ++i) {
    appendFormatted(out, "H(%d) -%dUS(%d)\n", {i, data.capacityMax[i], i});
    out += "<=0\n";
  }
  for (int i = 0; i < kMachines; ++i) {
    appendFormatted(out, "H(%d) -%dUS(%d)\n", {i, data.capacityMin[i], i});
    out += ">=0\n";
  }
  for (int i = 0; i < kMachines; ++i)
    for (int q = 0; q < kMachines; ++q) {
      appendFormatted(out, "ZZ(%d,%d) - %dY(%d,%d)\n", {i, q, kBigM, i, q});
      out += "<=0\n";
    }
  for (int i = 0; i < kMachines; ++i)
    for (int q = 0; q < kMachines; ++q) {
      appendFormatted(out, "ZZ(%d,%d) - H(%d)\n", {i, q, i});
      out += "<=0\n";
    }
  for (int i = 0; i < kMachines; ++i)
    for (int q = 0; q < kMachines; ++q) {
      appendFormatted(out, "ZZ(%d,%d) - H(%d) - %dY(%d,%d)\n", {i, q, i, kBigM, i, q});
      appendFormatted(out, ">=%d\n", {-kBigM});
    }
  for (int q = 0; q < kMachines; ++q) {
    for (int i = 0; i < kMachines; ++i) appendFormatted(out, "+ZZ(%d,%d)\n", {i, q});
    appendFormatted(out, ">=%d\n", {data.demand[q][s]});
  }

  out += "BINARIES\n";
  for (int i = 0; i < kMachines; ++i)
    for (int q = 0; q < kMachines; ++q) appendFormatted(out, "Y(%d,%d)\n", {i, q});
  for (int i = 0; i < kMachines; ++i) appendFormatted(out, "US(%d)\n", {i});
  for (int i = 0; i < kMachines; ++i)
    for (int k = 0; k < kMachines; ++k)
      for (int q = 0; q < kMachines; ++q)
        for (int r = 0; r < kMachines; ++r) appendFormatted(out, "Z(%d,%d,%d,%d)\n", {i, k, q, r});
  out += "GENERALS\n";
  for (int i = 0; i < kMachines; ++i)
    for (int k = 0; k < kMachines; ++k) appendFormatted(out, "F(%d,%d)\n", {i, k});
  for (int i = 0; i < kMachines; ++i) appendFormatted(out, "H(%d)\n", {i});
  for (int i = 0; i < kMachines; ++i)
    for (int q = 0; q < kMachines; ++q) appendFormatted(out, "ZZ(%d,%d)\n", {i, q});
  for (int i = 0; i < kMachines; ++i)
    for (int k = 0; k < kMachines; ++k)
      for (int q = 0; q < kMachines; ++q)
        for (int r = 0; r < kMachines; ++r) appendFormatted(out, "W(%d,%d,%d,%d)\n", {i, k, q, r});
  out += "END";
}

// The plan-independent part of the three-period model: the empty line after the constant, then
// every block once per period (the period outermost) down to "END".
void appendThreePeriodConstraints(std::string& out, const Instance& data) {
  out += "\nSUBJECT TO\n";
  for (int s = 0; s < kPeriods; ++s)
    for (int q = 0; q < kMachines; ++q) {
      for (int i = 0; i < kMachines; ++i)
        appendFormatted(out, "+%dY(%d,%d,%d)\n", {data.capable[i][q], i, q, s});
      out += ">=1\n";
    }
  for (int s = 0; s < kPeriods; ++s)
    for (int q = 0; q < kMachines; ++q)
      for (int i = 0; i < kMachines; ++i) {
        appendFormatted(out, "Y(%d,%d,%d)\n", {i, q, s});
        appendFormatted(out, "<=%d\n", {data.capable[i][q]});
      }
  for (int s = 0; s < kPeriods; ++s)
    for (int r = 0; r < kMachines; ++r)
      for (int q = 0; q < kMachines; ++q) {
        if (q == r) continue;
        for (int i = 0; i < kMachines; ++i)
          for (int k = 0; k < kMachines; ++k) {
            appendFormatted(out, "W(%d,%d,%d,%d,%d) - %dZ(%d,%d,%d,%d,%d)\n",
                            {i, k, q, r, s, data.transfer[s][q][r], i, k, q, r, s});
            out += "<=0\n";
          }
      }
  for (int s = 0; s < kPeriods; ++s)
    for (int r = 0; r < kMachines; ++r)
      for (int q = 0; q < kMachines; ++q) {
        if (q == r) continue;
        for (int i = 0; i < kMachines; ++i)
          for (int k = 0; k < kMachines; ++k) {
            appendFormatted(out, "Z(%d,%d,%d,%d,%d) - Y(%d,%d,%d)\n", {i, k, q, r, s, i, q, s});
            out += "<=0\n";
          }
      }
  for (int s = 0; s < kPeriods; ++s)
    for (int r = 0; r < kMachines; ++r)
      for (int q = 0; q < kMachines; ++q) {
        if (q == r) continue;
        for (int i = 0; i < kMachines; ++i)
          for (int k = 0; k < kMachines; ++k) {
            appendFormatted(out, "Z(%d,%d,%d,%d,%d) - Y(%d,%d,%d)\n", {i, k, q, r, s, k, r, s});
            out += "<=0\n";
          }
      }
  for (int s = 0; s < kPeriods; ++s)
    for (int r = 0; r < kMachines; ++r)
      for (int q = 0; q < kMachines; ++q) {
        if (q == r) continue;
        for (int i = 0; i < kMachines; ++i)
          for (int k = 0; k < kMachines; ++k) {
            appendFormatted(out, "Y(%d,%d,%d) + Y(%d,%d,%d) - Z(%d,%d,%d,%d,%d)\n",
                            {i, q, s, k, r, s, i, k, q, r, s});
            out += "<=1\n";
          }
      }
  for (int s = 0; s < kPeriods; ++s) {
    for (int i = 0; i < kMachines; ++i)
      for (int k = 0; k < kMachines; ++k)
        for (int q = 0; q < kMachines; ++q)
          for (int r = 0; r < kMachines; ++r)
            if (r != q) appendFormatted(out, "+W(%d,%d,%d,%d,%d)\n", {i, k, q, r, s});
    appendFormatted(out, "=%d\n", {totalTransfer(data, s)});
  }
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i)
      for (int k = 0; k < kMachines; ++k) {
        appendFormatted(out, "F(%d,%d,%d)\n", {i, k, s});
        for (int q = 0; q < kMachines; ++q)
          for (int r = 0; r < kMachines; ++r)
            if (r != q) appendFormatted(out, "-W(%d,%d,%d,%d,%d)\n", {i, k, q, r, s});
        out += "=0\n";
      }
  for (int s = 0; s < kPeriods; ++s)
    for (int q = 0; q < kMachines; ++q)
      for (int r = 0; r < kMachines; ++r) {
        if (r == q) continue;
        for (int i = 0; i < kMachines; ++i)
          for (int k = 0; k < kMachines; ++k)
            appendFormatted(out, "+W(%d,%d,%d,%d,%d)\n", {i, k, q, r, s});
        appendFormatted(out, "=%d\n", {data.transfer[s][q][r]});
      }
  for (int s = 0; s < kPeriods; ++s) {
    for (int i = 0; i < kMachines; ++i) appendFormatted(out, "+H(%d,%d)\n", {i, s});
    appendFormatted(out, ">=%d\n", {totalDemand(data, s)});
  }
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i)
      for (int q = 0; q < kMachines; ++q) {
        appendFormatted(out, "US(%d,%d) -Y(%d,%d,%d)\n", {i, s, i, q, s});
        out += ">=0\n";
      }
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i) {
      appendFormatted(out, "H(%d,%d)\n", {i, s});
      for (int q = 0; q < kMachines; ++q)
        appendFormatted(out, "-%dY(%d,%d,%d)\n", {data.demand[q][s], i, q, s});
      out += ">=0\n";
    }
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i) {
      appendFormatted(out, "H(%d,%d) -%dUS(%d,%d)\n", {i, s, data.capacityMax[i], i, s});
      out += "<=0\n";
    }
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i) {
      appendFormatted(out, "H(%d,%d) -%dUS(%d,%d)\n", {i, s, data.capacityMin[i], i, s});
      out += ">=0\n";
    }
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i)
      for (int q = 0; q < kMachines; ++q) {
        appendFormatted(out, "ZZ(%d,%d,%d) - %dY(%d,%d,%d)\n", {i, q, s, kBigM, i, q, s});
        out += "<=0\n";
      }
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i)
      for (int q = 0; q < kMachines; ++q) {
        appendFormatted(out, "ZZ(%d,%d,%d) - H(%d,%d)\n", {i, q, s, i, s});
        out += "<=0\n";
      }
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i)
      for (int q = 0; q < kMachines; ++q) {
        appendFormatted(out, "ZZ(%d,%d,%d) - H(%d,%d) - %dY(%d,%d,%d)\n",
                        {i, q, s, i, s, kBigM, i, q, s});
        appendFormatted(out, ">=%d\n", {-kBigM});
      }
  for (int s = 0; s < kPeriods; ++s)
    for (int q = 0; q < kMachines; ++q) {
      for (int i = 0; i < kMachines; ++i) appendFormatted(out, "+ZZ(%d,%d,%d)\n", {i, q, s});
      appendFormatted(out, ">=%d\n", {data.demand[q][s]});
    }

  out += "BINARIES\n";
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i)
      for (int q = 0; q < kMachines; ++q) appendFormatted(out, "Y(%d,%d,%d)\n", {i, q, s});
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i) appendFormatted(out, "US(%d,%d)\n", {i, s});
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i)
      for (int k = 0; k < kMachines; ++k)
        for (int q = 0; q < kMachines; ++q)
          for (int r = 0; r < kMachines; ++r)
            appendFormatted(out, "Z(%d,%d,%d,%d,%d)\n", {i, k, q, r, s});
  out += "GENERALS\n";
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i)
      for (int k = 0; k < kMachines; ++k) appendFormatted(out, "F(%d,%d,%d)\n", {i, k, s});
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i) appendFormatted(out, "H(%d,%d)\n", {i, s});
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i)
      for (int q = 0; q < kMachines; ++q) appendFormatted(out, "ZZ(%d,%d,%d)\n", {i, q, s});
  for (int s = 0; s < kPeriods; ++s)
    for (int i = 0; i < kMachines; ++i)
      for (int k = 0; k < kMachines; ++k)
        for (int q = 0; q < kMachines; ++q)
          for (int r = 0; r < kMachines; ++r)
            appendFormatted(out, "W(%d,%d,%d,%d,%d)\n", {i, k, q, r, s});
  out += "END";
}

// The plan-independent texts, built on first use and kept while the instance they were built
// from stays the same. The key is a full copy of that instance, compared on every use: the
// record is small, and a changed instance (tests load several) must never get stale text.
struct ReusedText {
  bool keyed = false;
  Instance key{};
  bool periodBuilt[kPeriods] = {};
  std::string period[kPeriods];
  bool threePeriodBuilt = false;
  std::string threePeriod;
};
ReusedText reused;

void forgetIfInstanceChanged() {
  if (reused.keyed && std::memcmp(&reused.key, &instance, sizeof(Instance)) == 0) return;
  for (int s = 0; s < kPeriods; ++s) {
    reused.periodBuilt[s] = false;
    reused.period[s].clear();
  }
  reused.threePeriodBuilt = false;
  reused.threePeriod.clear();
  reused.key = instance;
  reused.keyed = true;
}

}  // namespace

int rearrangementConstant(const PlacementMatrix& x) {
  // The reader refuses costs whose total could leave the 32-bit range; should an instance set
  // by other means hold such costs, the sum saturates instead of wrapping.
  int64_t total = 0;
  for (int t = 0; t + 1 < kPeriods; ++t)
    for (int i = 0; i < kMachines; ++i)
      for (int k = 0; k < kMachines; ++k) {
        if (k == i) continue;
        for (int u = 0; u < kMachines; ++u)
          if (x[t][i][u] * x[t + 1][k][u] == 1)
            total += instance.rearrangementCost[u];
      }
  return static_cast<int>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

std::string periodConstraintText(const Instance& data, int period) {
  std::string text;
  if (period < 0 || period >= kPeriods) return text;
  text.reserve(512 * 1024);
  appendPeriodConstraints(text, data, period);
  return text;
}

std::string threePeriodConstraintText(const Instance& data) {
  std::string text;
  text.reserve(1536 * 1024);
  appendThreePeriodConstraints(text, data);
  return text;
}

const std::string& reusedPeriodConstraintText(int period) {
  static const std::string none;
  if (period < 0 || period >= kPeriods) return none;
  forgetIfInstanceChanged();
  if (!reused.periodBuilt[period]) {
    reused.period[period] = periodConstraintText(instance, period);
    reused.periodBuilt[period] = true;
  }
  return reused.period[period];
}

const std::string& reusedThreePeriodConstraintText() {
  forgetIfInstanceChanged();
  if (!reused.threePeriodBuilt) {
    reused.threePeriod = threePeriodConstraintText(instance);
    reused.threePeriodBuilt = true;
  }
  return reused.threePeriod;
}

void appendPeriodObjectiveText(std::string& out, const LayoutPlan& plan, const PlacementMatrix& x,
                               int period) {
  out += "MINIMIZE\n";
  appendPeriodObjective(out, instance, plan, x, period);
}

void appendThreePeriodObjectiveText(std::string& out, const LayoutPlan& plan,
                                    const PlacementMatrix& x) {
  out += "MINIMIZE\n";
  appendThreePeriodObjective(out, instance, plan, x);
  appendFormatted(out, "+%d\n", {rearrangementConstant(x)});
}

std::string periodModelText(const LayoutPlan& plan, const PlacementMatrix& x, int period) {
  std::string text;
  if (period < 0 || period >= kPeriods) return text;
  const std::string& constraints = reusedPeriodConstraintText(period);
  text.reserve(constraints.size() + 1024);
  appendPeriodObjectiveText(text, plan, x, period);
  text += constraints;
  return text;
}

std::string threePeriodModelText(const LayoutPlan& plan, const PlacementMatrix& x) {
  std::string text;
  const std::string& constraints = reusedThreePeriodConstraintText();
  text.reserve(constraints.size() + 4096);
  appendThreePeriodObjectiveText(text, plan, x);
  text += constraints;
  return text;
}
