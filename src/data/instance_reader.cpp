#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "data/instance.h"
#include "io/io.h"

Instance instance{};

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Walks the file text with the two reads the format is made of: a header line, thrown away
// whatever its length, and a number followed by all the white space after it. Counts lines as
// it goes, so every message can name the line of its token.
class Reader {
 public:
  Reader(const std::string& text, const std::string& shownName) : text_(text), name_(shownName) {}

  void skipHeaderLine() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size()) step();
  }

  // Reads one integer token of the current section's data row `row` (from 1) and the line it
  // stands on.
  bool readNumber(const char* section, int row, int32_t& value, int32_t& line,
                  std::string& error) {
    // White space left by a header line (an indented row, blank lines) is skipped too.
    skipBlanks();
    if (pos_ >= text_.size()) {
      error = where(endLine(), section, row) + "the file ends early";
      return false;
    }
    size_t end = pos_;
    while (end < text_.size() && !isBlank(text_[end])) ++end;
    const std::string token = text_.substr(pos_, end - pos_);
    size_t digits = (token[0] == '+' || token[0] == '-') ? 1 : 0;
    bool numeric = token.size() > digits;
    for (size_t i = digits; i < token.size() && numeric; ++i)
      numeric = std::isdigit(static_cast<unsigned char>(token[i])) != 0;
    if (!numeric) {
      error = where(line_, section, row) + "expected a number, found '" + shown(token) + "'";
      return false;
    }
    errno = 0;
    const long long parsed = std::strtoll(token.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed > INT32_MAX || parsed < INT32_MIN) {
      error = where(line_, section, row) + "number out of the 32-bit range: '" + shown(token) + "'";
      return false;
    }
    value = static_cast<int32_t>(parsed);
    line = static_cast<int32_t>(line_);
    pos_ = end;
    skipBlanks();
    return true;
  }

  std::string where(long line, const char* section, int row) const {
    return name_ + ":" + std::to_string(line) + ": " + section + ", row " + std::to_string(row) +
           ": ";
  }

 private:
  void step() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) step();
  }

  // The line of the file's last byte; a line end belongs to the line it ends.
  long endLine() const {
    return !text_.empty() && text_.back() == '\n' ? line_ - 1 : line_;
  }

  static std::string shown(const std::string& token) {
    return printableText(token.size() <= 24 ? token : token.substr(0, 24)) +
           (token.size() <= 24 ? "" : "...");
  }

  const std::string& text_;
  const std::string& name_;
  size_t pos_ = 0;
  long line_ = 1;  // line of text_[pos_]
};

struct Section {
  const char* name;
  int headerLines;
  int rows;
  int valuesPerRow;
  int32_t* values;  // rows * valuesPerRow values in row-major order
  int32_t* lines;   // the line of each value, in the same order
};

// The largest |coefficient| that a flow between two machines can get in a period objective:
// the sum of the distances from the locations of one machine to those of the other. A row
// that is a permutation gives one distance per machine pair; a row with a repeated machine
// (the re-sequencing trials evaluate such rows) sums up to nine.
long long largestUnitFlowCost(const Instance& data) {
  // Each location belongs to the first machine, to the second, or to neither.
  int cases = 1;
  for (int u = 0; u < kMachines; ++u) cases *= 3;
  long long largest = 0;
  for (int code = 0; code < cases; ++code) {
    int side[kMachines];
    for (int u = 0, rest = code; u < kMachines; ++u, rest /= 3) side[u] = rest % 3;
    long long sum = 0;
    for (int u = 0; u < kMachines; ++u)
      for (int v = 0; v < kMachines; ++v)
        if (side[u] == 1 && side[v] == 2) sum += data.distance[u][v];
    largest = std::max(largest, std::llabs(sum));
  }
  return largest;
}

std::string decimal(__int128 value) {
  std::string digits;
  const bool negative = value < 0;
  do {
    const int digit = static_cast<int>(value % 10);
    digits += static_cast<char>('0' + (digit < 0 ? -digit : digit));
    value /= 10;
  } while (value != 0);
  if (negative) digits += '-';
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace

bool parseInstance(const std::string& text, const std::string& fileName, Instance& out,
                   std::string& error) {
  Instance read{};
  Instance lines{};  // the line of every value, in the same layout
  const Section sections[] = {
      {"distances", 2, kMachines, kMachines, &read.distance[0][0], &lines.distance[0][0]},
      {"capabilities", 2, kMachines, kMachines, &read.capable[0][0], &lines.capable[0][0]},
      {"transfers", 2, kPeriods * kMachines, kMachines, &read.transfer[0][0][0],
       &lines.transfer[0][0][0]},
      {"demands", 2, kMachines, kPeriods, &read.demand[0][0], &lines.demand[0][0]},
      {"rearrangement costs", 1, kMachines, 1, read.rearrangementCost, lines.rearrangementCost},
      {"upper capacities", 1, kMachines, 1, read.capacityMax, lines.capacityMax},
      {"lower capacities", 1, kMachines, 1, read.capacityMin, lines.capacityMin},
  };
  const std::string shownName = printableText(fileName);
  Reader reader(text, shownName);
  for (const Section& section : sections) {
    for (int h = 0; h < section.headerLines; ++h) reader.skipHeaderLine();
    for (int row = 0; row < section.rows; ++row) {
      int32_t label = 0, labelLine = 0;
      if (!reader.readNumber(section.name, row + 1, label, labelLine, error)) return false;
      for (int v = 0; v < section.valuesPerRow; ++v) {
        const int at = row * section.valuesPerRow + v;
        if (!reader.readNumber(section.name, row + 1, section.values[at], section.lines[at],
                               error))
          return false;
      }
    }
  }

  // The models write the total transfer and the total demand of a period as one number. A
  // message names the row whose last value took the running total out of the range.
  for (int s = 0; s < kPeriods; ++s) {
    long long total = 0;
    for (int q = 0; q < kMachines; ++q) {
      for (int r = 0; r < kMachines; ++r) {
        if (q != r) total += read.transfer[s][q][r];
      }
      if (total > INT32_MAX || total < INT32_MIN) {
        error = reader.where(lines.transfer[s][q][kMachines - 1], "transfers",
                             s * kMachines + q + 1) +
                "the total transfer of period " + std::to_string(s) + " does not fit a 32-bit int";
        return false;
      }
    }
  }
  for (int s = 0; s < kPeriods; ++s) {
    long long total = 0;
    for (int q = 0; q < kMachines; ++q) {
      total += read.demand[q][s];
      if (total > INT32_MAX || total < INT32_MIN) {
        error = reader.where(lines.demand[q][kPeriods - 1], "demands", q + 1) +
                "the total demand of period " + std::to_string(s) + " does not fit a 32-bit int";
        return false;
      }
    }
  }

  // Costs are 32-bit: no plan may cost more than kMaxCost, nor less than -kMaxCost. A period's
  // flows between different machines carry at most its total transfer (all of it is routed,
  // every flow is at least 0), each unit at a cost of at most largestUnitFlowCost in absolute
  // value; a period with a negative total or transfer has no solution and adds nothing. Each
  // location pays its rearrangement cost at most twice.
  long long totalTransfer = 0;
  for (int s = 0; s < kPeriods; ++s) {
    long long periodTotal = 0;
    for (int q = 0; q < kMachines; ++q)
      for (int r = 0; r < kMachines; ++r)
        if (q != r) periodTotal += read.transfer[s][q][r];
    totalTransfer += std::max(periodTotal, 0LL);
  }
  long long rearrangement = 0;
  for (int u = 0; u < kMachines; ++u)
    rearrangement += std::llabs(static_cast<long long>(read.rearrangementCost[u]));
  const long long unitFlowCost = largestUnitFlowCost(read);
  // Up to 3 x 2^31 units at up to 9 x 2^31 each: past 64 bits.
  const __int128 bound =
      static_cast<__int128>(totalTransfer) * unitFlowCost + (kPeriods - 1) * rearrangement;
  if (bound > kMaxCost) {
    error = shownName + ": a plan's cost could exceed " + std::to_string(kMaxCost) +
            ": its bound is " + decimal(bound) + " = " + std::to_string(totalTransfer) +
            " (total transfer) x " + std::to_string(unitFlowCost) +
            " (largest cost per unit of flow) + 2 x " + std::to_string(rearrangement) +
            " (rearrangement costs)";
    return false;
  }
  out = read;
  return true;
}

ReadStatus readInstance(const std::string& path) { return readInstanceFile(path, instance); }

ReadStatus readInstanceFile(const std::string& path, Instance& out) {
  const std::string shownName = printableText(path);
  std::string text, why;
  switch (readFileBounded(path, kMaxDataFileBytes, text, why)) {
    case FileReadStatus::ok:
      break;
    case FileReadStatus::missing:
    case FileReadStatus::folder:
    case FileReadStatus::cannotOpen:
      std::fputs("error in reading", stdout);
      reportError("%s: cannot open the data file: %s", shownName.c_str(), why.c_str());
      return ReadStatus::cannotOpen;
    case FileReadStatus::tooLarge:
      reportError("%s: the data file is larger than %zu bytes; it is not read",
                  shownName.c_str(), kMaxDataFileBytes);
      return ReadStatus::malformed;
    case FileReadStatus::readFailed:
      reportError("%s: cannot read the data file: %s", shownName.c_str(), why.c_str());
      return ReadStatus::malformed;
  }
  std::string error;
  if (!parseInstance(text, path, out, error)) {
    reportError("%s", error.c_str());
    return ReadStatus::malformed;
  }
  return ReadStatus::ok;
}
