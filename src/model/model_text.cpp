#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "data/instance.h"
#include "model/model_text.h"

namespace {

// Appends `format` to `out` with each "%d" replaced by the next of `values` in signed decimal,
// as printf would write it, and each "%s" by `suffix`. Keeping the formats as printf strings
// lets the text be read against the model's line formats one to one, without printf's per-call
// cost. A line is put together in a buffer of its own and appended at once: the texts of large
// instances are hundreds of megabytes of short lines.
void appendFormatted(std::string& out, const char* format, std::string_view suffix,
                     std::initializer_list<int32_t> values) {
  char line[256];
  size_t used = 0;
  const auto put = [&](const char* text, size_t length) {
    if (used + length > sizeof line) {
      out.append(line, used);
      used = 0;
      if (length > sizeof line) {
        out.append(text, length);
        return;
      }
    }
    std::memcpy(line + used, text, length);
    used += length;
  };
  const int32_t* next = values.begin();
  const char* literal = format;
  const char* c = format;
  for (; *c != '\0'; ++c) {
    if (c[0] == '%' && (c[1] == 'd' || c[1] == 's')) {
      put(literal, static_cast<size_t>(c - literal));
      if (c[1] == 's') {
        put(suffix.data(), suffix.size());
      } else {
        char digits[12];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, *next++);
        put(digits, static_cast<size_t>(written.ptr - digits));
      }
      ++c;
      literal = c + 1;
    }
  }
  put(literal, static_cast<size_t>(c - literal));
  out.append(line, used);
}

void appendFormatted(std::string& out, const char* format, std::initializer_list<int32_t> values) {
  appendFormatted(out, format, std::string_view(), values);
}

// Sums in 32-bit arithmetic, wrapping rather than overflowing (the reader refuses data whose
// period totals do not fit, so the wrap is never seen with read data).
int32_t wrappedSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t totalTransfer(const Instance& data, int s) {
  int32_t total = 0;
  for (int q = 0; q < data.products; ++q)
    for (int r = 0; r < data.products; ++r)
      if (r != q) total = wrappedSum(total, data.transfer[s][q][r]);
  return total;
}

int32_t totalDemand(const Instance& data, int s) {
  int32_t total = 0;
  for (int q = 0; q < data.products; ++q) total = wrappedSum(total, data.demand[q][s]);
  return total;
}

// The flow cost lines of period s: one per ordered pair of a location of machine i and a
// location of another machine k at a nonzero distance, machine pair first.
void appendPeriodObjective(std::string& out, const Instance& data, const LayoutPlan& plan, int s) {
  const PlanRow& row = plan[static_cast<size_t>(s)];
  for (int i = 0; i < data.machines; ++i)
    for (int k = 0; k < data.machines; ++k) {
      if (k == i) continue;
      for (int u = 0; u < data.machines; ++u) {
        if (row[u] != i) continue;
        for (int v = 0; v < data.machines; ++v)
          if (v != u && row[v] == k && data.distance[u][v] != 0)
            appendFormatted(out, "+%dF(%d,%d)\n", {data.distance[u][v], i, k});
      }
    }
}

// The same lines for every period, the period innermost, so that the lines of one machine
// pair follow the locations the machines hold rather than the period order.
void appendPlanObjective(std::string& out, const Instance& data, const LayoutPlan& plan) {
  for (int i = 0; i < data.machines; ++i)
    for (int k = 0; k < data.machines; ++k) {
      if (k == i) continue;
      for (int u = 0; u < data.machines; ++u)
        for (int v = 0; v < data.machines; ++v) {
          if (v == u || data.distance[u][v] == 0) continue;
          for (int s = 0; s < data.periods; ++s)
            if (plan[s][u] == i && plan[s][v] == k)
              appendFormatted(out, "+%dF(%d,%d,%d)\n", {data.distance[u][v], i, k, s});
        }
    }
}

// Every constraint and declaration block is written by one function for one period s. Its
// variable names end with `suffix` after their last index: "" in the period model, ",s" in the
// whole-plan model, which writes each block once per period before the next block begins.
using Block = void (*)(std::string& out, const Instance& data, int s, std::string_view suffix);

// The four product pair families loop over the second product first, then the first product.
template <typename Line>
void forEachPairRow(const Instance& data, Line line) {
  for (int r = 0; r < data.products; ++r)
    for (int q = 0; q < data.products; ++q) {
      if (q == r) continue;
      for (int i = 0; i < data.machines; ++i)
        for (int k = 0; k < data.machines; ++k) line(i, k, q, r);
    }
}

void everyProductServed(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int q = 0; q < data.products; ++q) {
    for (int i = 0; i < data.machines; ++i)
      appendFormatted(out, "+%dY(%d,%d%s)\n", sfx, {data.capable[i][q], i, q});
    out += ">=1\n";
  }
}

void capabilityBound(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int q = 0; q < data.products; ++q)
    for (int i = 0; i < data.machines; ++i) {
      appendFormatted(out, "Y(%d,%d%s)\n", sfx, {i, q});
      appendFormatted(out, "<=%d\n", {data.capable[i][q]});
    }
}

void transferNeedsThePair(std::string& out, const Instance& data, int s, std::string_view sfx) {
  forEachPairRow(data, [&](int i, int k, int q, int r) {
    appendFormatted(out, "W(%d,%d,%d,%d%s) - %dZ(%d,%d,%d,%d%s)\n", sfx,
                    {i, k, q, r, data.transfer[s][q][r], i, k, q, r});
    out += "<=0\n";
  });
}

void pairNeedsFirstAssignment(std::string& out, const Instance& data, int, std::string_view sfx) {
  forEachPairRow(data, [&](int i, int k, int q, int r) {
    appendFormatted(out, "Z(%d,%d,%d,%d%s) - Y(%d,%d%s)\n", sfx, {i, k, q, r, i, q});
    out += "<=0\n";
  });
}

void pairNeedsSecondAssignment(std::string& out, const Instance& data, int, std::string_view sfx) {
  forEachPairRow(data, [&](int i, int k, int q, int r) {
    appendFormatted(out, "Z(%d,%d,%d,%d%s) - Y(%d,%d%s)\n", sfx, {i, k, q, r, k, r});
    out += "<=0\n";
  });
}

void bothAssignmentsForceThePair(std::string& out, const Instance& data, int,
                                 std::string_view sfx) {
  forEachPairRow(data, [&](int i, int k, int q, int r) {
    appendFormatted(out, "Y(%d,%d%s) + Y(%d,%d%s) - Z(%d,%d,%d,%d%s)\n", sfx,
                    {i, q, k, r, i, k, q, r});
    out += "<=1\n";
  });
}

// With one product there is no pair of products: the row would have no term, which the LP
// format cannot hold (its sense would join the row before), and it is left out.
void totalTransferRouted(std::string& out, const Instance& data, int s, std::string_view sfx) {
  if (data.products < 2) return;
  for (int i = 0; i < data.machines; ++i)
    for (int k = 0; k < data.machines; ++k)
      for (int q = 0; q < data.products; ++q)
        for (int r = 0; r < data.products; ++r)
          if (r != q) appendFormatted(out, "+W(%d,%d,%d,%d%s)\n", sfx, {i, k, q, r});
  appendFormatted(out, "=%d\n", {totalTransfer(data, s)});
}

void flowDefinition(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i)
    for (int k = 0; k < data.machines; ++k) {
      appendFormatted(out, "F(%d,%d%s)\n", sfx, {i, k});
      for (int q = 0; q < data.products; ++q)
        for (int r = 0; r < data.products; ++r)
          if (r != q) appendFormatted(out, "-W(%d,%d,%d,%d%s)\n", sfx, {i, k, q, r});
      out += "=0\n";
    }
}

void eachTransferRouted(std::string& out, const Instance& data, int s, std::string_view sfx) {
  for (int q = 0; q < data.products; ++q)
    for (int r = 0; r < data.products; ++r) {
      if (r == q) continue;
      for (int i = 0; i < data.machines; ++i)
        for (int k = 0; k < data.machines; ++k)
          appendFormatted(out, "+W(%d,%d,%d,%d%s)\n", sfx, {i, k, q, r});
      appendFormatted(out, "=%d\n", {data.transfer[s][q][r]});
    }
}

void totalWorkload(std::string& out, const Instance& data, int s, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i) appendFormatted(out, "+H(%d%s)\n", sfx, {i});
  appendFormatted(out, ">=%d\n", {totalDemand(data, s)});
}

void assignmentImpliesUse(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i)
    for (int q = 0; q < data.products; ++q) {
      appendFormatted(out, "US(%d%s) -Y(%d,%d%s)\n", sfx, {i, i, q});
      out += ">=0\n";
    }
}

void workloadCoversAssignedDemand(std::string& out, const Instance& data, int s,
                                  std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i) {
    appendFormatted(out, "H(%d%s)\n", sfx, {i});
    for (int q = 0; q < data.products; ++q)
      appendFormatted(out, "-%dY(%d,%d%s)\n", sfx, {data.demand[q][s], i, q});
    out += ">=0\n";
  }
}

void upperCapacity(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i) {
    appendFormatted(out, "H(%d%s) -%dUS(%d%s)\n", sfx, {i, data.capacityMax[i], i});
    out += "<=0\n";
  }
}

void lowerCapacity(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i) {
    appendFormatted(out, "H(%d%s) -%dUS(%d%s)\n", sfx, {i, data.capacityMin[i], i});
    out += ">=0\n";
  }
}

void shareOnlyIfAssigned(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i)
    for (int q = 0; q < data.products; ++q) {
      appendFormatted(out, "ZZ(%d,%d%s) - %dY(%d,%d%s)\n", sfx, {i, q, kBigM, i, q});
      out += "<=0\n";
    }
}

void shareAtMostWorkload(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i)
    for (int q = 0; q < data.products; ++q) {
      appendFormatted(out, "ZZ(%d,%d%s) - H(%d%s)\n", sfx, {i, q, i});
      out += "<=0\n";
    }
}

void shareIsWorkloadIfAssigned(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i)
    for (int q = 0; q < data.products; ++q) {
      appendFormatted(out, "ZZ(%d,%d%s) - H(%d%s) - %dY(%d,%d%s)\n", sfx, {i, q, i, kBigM, i, q});
      appendFormatted(out, ">=%d\n", {-kBigM});
    }
}

void demandMet(std::string& out, const Instance& data, int s, std::string_view sfx) {
  for (int q = 0; q < data.products; ++q) {
    for (int i = 0; i < data.machines; ++i) appendFormatted(out, "+ZZ(%d,%d%s)\n", sfx, {i, q});
    appendFormatted(out, ">=%d\n", {data.demand[q][s]});
  }
}

void declareY(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i)
    for (int q = 0; q < data.products; ++q) appendFormatted(out, "Y(%d,%d%s)\n", sfx, {i, q});
}

void declareUS(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i) appendFormatted(out, "US(%d%s)\n", sfx, {i});
}

void declareF(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i)
    for (int k = 0; k < data.machines; ++k) appendFormatted(out, "F(%d,%d%s)\n", sfx, {i, k});
}

void declareH(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i) appendFormatted(out, "H(%d%s)\n", sfx, {i});
}

void declareZZ(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i)
    for (int q = 0; q < data.products; ++q) appendFormatted(out, "ZZ(%d,%d%s)\n", sfx, {i, q});
}

// Z and W are declared for all four indices, q = r included.
void declareZ(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i)
    for (int k = 0; k < data.machines; ++k)
      for (int q = 0; q < data.products; ++q)
        for (int r = 0; r < data.products; ++r)
          appendFormatted(out, "Z(%d,%d,%d,%d%s)\n", sfx, {i, k, q, r});
}

void declareW(std::string& out, const Instance& data, int, std::string_view sfx) {
  for (int i = 0; i < data.machines; ++i)
    for (int k = 0; k < data.machines; ++k)
      for (int q = 0; q < data.products; ++q)
        for (int r = 0; r < data.products; ++r)
          appendFormatted(out, "W(%d,%d,%d,%d%s)\n", sfx, {i, k, q, r});
}

// The sections from "SUBJECT TO" on, each block in the order of the file.
constexpr Block kConstraintBlocks[] = {
    everyProductServed,
    capabilityBound,
    transferNeedsThePair,
    pairNeedsFirstAssignment,
    pairNeedsSecondAssignment,
    bothAssignmentsForceThePair,
    totalTransferRouted,
    flowDefinition,
    eachTransferRouted,
    totalWorkload,
    assignmentImpliesUse,
    workloadCoversAssignedDemand,
    upperCapacity,
    lowerCapacity,
    shareOnlyIfAssigned,
    shareAtMostWorkload,
    shareIsWorkloadIfAssigned,
    demandMet,
};
constexpr Block kBinaryBlocks[] = {declareY, declareUS, declareZ};
constexpr Block kGeneralBlocks[] = {declareF, declareH, declareZZ, declareW};

// Writes "SUBJECT TO" to "END" for the periods from `first` to `last`; with `periodIndex` every
// name carries its period as an added last index. With `part`, the text is handed to it after
// every block of a period and once at the end, and `part` may empty `out` each time, so that
// the whole text is never held at once; a `part` that returns false stops the writing.
bool appendConstraintSections(std::string& out, const Instance& data, int first, int last,
                              bool periodIndex,
                              const std::function<bool(std::string&)>* part = nullptr) {
  std::vector<std::string> suffix;
  for (int s = 0; s < data.periods; ++s)
    suffix.push_back(periodIndex ? "," + std::to_string(s) : "");
  const auto blocks = [&](const auto& list) {
    for (Block block : list)
      for (int s = first; s <= last; ++s) {
        block(out, data, s, suffix[static_cast<size_t>(s)]);
        if (part != nullptr && !(*part)(out)) return false;
      }
    return true;
  };
  out += "SUBJECT TO\n";
  if (!blocks(kConstraintBlocks)) return false;
  out += "BINARIES\n";
  if (!blocks(kBinaryBlocks)) return false;
  out += "GENERALS\n";
  if (!blocks(kGeneralBlocks)) return false;
  out += "END";
  return part == nullptr || (*part)(out);
}

int planRearrangement(const Instance& data, const LayoutPlan& rows) {
  long long total = 0;
  for (size_t t = 0; t + 1 < rows.size(); ++t)
    total += transitionCost(rows[t], rows[t + 1], data.rearrangementCost);
  // The reader refuses costs whose total could leave the 32-bit range; should an instance set
  // by other means hold such costs, the sum saturates instead of wrapping.
  return static_cast<int>(std::clamp<long long>(total, INT32_MIN, INT32_MAX));
}

}  // namespace

int rearrangementConstant(const Instance& data, const LayoutPlan& plan) {
  return planRearrangement(data, plan);
}

std::string periodConstraintText(const Instance& data, int period) {
  std::string text;
  if (period < 0 || period >= data.periods) return text;
  appendConstraintSections(text, data, period, period, false);
  return text;
}

std::string planConstraintText(const Instance& data) {
  std::string text;
  text += "\n";
  appendConstraintSections(text, data, 0, data.periods - 1, true);
  return text;
}

namespace {

// The blocks of planConstraintText in the order of the text: every block of a section once per
// period, the section's heading before its first block.
struct PlanPart {
  Block block;
  int period;
  const char* before;  // the lines that go before the block's own
  ModelSection section;
};

std::vector<PlanPart> planParts(const Instance& data) {
  std::vector<PlanPart> parts;
  const auto section = [&](const auto& list, const char* heading, ModelSection kind) {
    bool first = true;
    for (Block block : list)
      for (int s = 0; s < data.periods; ++s) {
        parts.push_back({block, s, first ? heading : "", kind});
        first = false;
      }
  };
  section(kConstraintBlocks, "\nSUBJECT TO\n", ModelSection::rows);
  section(kBinaryBlocks, "BINARIES\n", ModelSection::binaries);
  section(kGeneralBlocks, "GENERALS\n", ModelSection::generals);
  return parts;
}

}  // namespace

int planConstraintPartCount(const Instance& data) {
  return data.periods <= 0 ? 0 : static_cast<int>(planParts(data).size());
}

ModelSection appendPlanConstraintPart(std::string& out, const Instance& data, int part) {
  const std::vector<PlanPart> parts = planParts(data);
  const PlanPart& at = parts[static_cast<size_t>(part)];
  out += at.before;
  const std::string suffix = "," + std::to_string(at.period);
  at.block(out, data, at.period, suffix);
  if (part + 1 == static_cast<int>(parts.size())) out += "END";
  return at.section;
}

bool forEachPlanConstraintPart(const Instance& data, std::string& buffer,
                               const std::function<bool(const std::string&)>& take) {
  const std::function<bool(std::string&)> part = [&take](std::string& text) {
    if (text.empty()) return true;
    const bool taken = take(text);
    text.clear();
    return taken;
  };
  buffer.clear();
  buffer += "\n";
  return appendConstraintSections(buffer, data, 0, data.periods - 1, true, &part);
}

ModelTexts::ModelTexts(const Instance& data)
    : data_(data),
      period_(static_cast<size_t>(data.periods)),
      periodBuilt_(static_cast<size_t>(data.periods), false) {}

const std::string& ModelTexts::periodConstraints(int period) {
  static const std::string none;
  if (period < 0 || period >= data_.periods) return none;
  const size_t s = static_cast<size_t>(period);
  if (!periodBuilt_[s]) {
    period_[s] = periodConstraintText(data_, period);
    periodBuilt_[s] = true;
  }
  return period_[s];
}

const std::string& ModelTexts::planConstraints() {
  if (!planConstraintsBuilt_) {
    planConstraints_ = planConstraintText(data_);
    planConstraintsBuilt_ = true;
  }
  return planConstraints_;
}

void appendPeriodObjectiveText(std::string& out, const Instance& data, const LayoutPlan& plan,
                               int period) {
  out += "MINIMIZE\n";
  appendPeriodObjective(out, data, plan, period);
}

void appendPlanObjectiveText(std::string& out, const Instance& data, const LayoutPlan& plan) {
  out += "MINIMIZE\n";
  appendPlanObjective(out, data, plan);
  appendFormatted(out, "+%d\n", {planRearrangement(data, plan)});
}

std::string periodModelText(ModelTexts& texts, const LayoutPlan& plan, int period) {
  std::string text;
  if (period < 0 || period >= texts.instance().periods) return text;
  const std::string& constraints = texts.periodConstraints(period);
  text.reserve(constraints.size() + 1024);
  appendPeriodObjectiveText(text, texts.instance(), plan, period);
  text += constraints;
  return text;
}

std::string planModelText(ModelTexts& texts, const LayoutPlan& plan) {
  std::string text;
  const std::string& constraints = texts.planConstraints();
  text.reserve(constraints.size() + 4096);
  appendPlanObjectiveText(text, texts.instance(), plan);
  text += constraints;
  return text;
}
