#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/instance.h"

Instance instance{};

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Walks the file text with the two reads the format is made of: a header line, thrown away
// whatever its length, and a number followed by all the white space after it.
class Reader {
 public:
  Reader(const std::string& text, const std::string& fileName) : text_(text), fileName_(fileName) {}

  void skipHeaderLine() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size()) ++pos_;
  }

  // Reads one integer token of the current section's data row `row` (from 1).
  bool readNumber(const char* section, int row, int32_t& value, std::string& error) {
    // White space left by a header line (an indented row, blank lines) is skipped too.
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) {
      error = where(section, row) + "the file ends early";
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
      error = where(section, row) + "expected a number, found '" + shown(token) + "'";
      return false;
    }
    errno = 0;
    const long long parsed = std::strtoll(token.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed > INT32_MAX || parsed < INT32_MIN) {
      error = where(section, row) + "number out of the 32-bit range: '" + shown(token) + "'";
      return false;
    }
    value = static_cast<int32_t>(parsed);
    pos_ = end;
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    return true;
  }

  std::string where(const char* section, int row) const {
    return fileName_ + ": " + section + ", row " + std::to_string(row) + ": ";
  }

 private:
  static std::string shown(const std::string& token) {
    return token.size() <= 24 ? token : token.substr(0, 24) + "...";
  }

  const std::string& text_;
  const std::string& fileName_;
  size_t pos_ = 0;
};

struct Section {
  const char* name;
  int headerLines;
  int rows;
  int valuesPerRow;
  int32_t* values;  // rows * valuesPerRow values in row-major order
};

}  // namespace

bool parseInstance(const std::string& text, const std::string& fileName, Instance& out,
                   std::string& error) {
  Instance read{};
  const Section sections[] = {
      {"distances", 2, kMachines, kMachines, &read.distance[0][0]},
      {"capabilities", 2, kMachines, kMachines, &read.capable[0][0]},
      {"transfers", 2, kPeriods * kMachines, kMachines, &read.transfer[0][0][0]},
      {"demands", 2, kMachines, kPeriods, &read.demand[0][0]},
      {"rearrangement costs", 1, kMachines, 1, read.rearrangementCost},
      {"upper capacities", 1, kMachines, 1, read.capacityMax},
      {"lower capacities", 1, kMachines, 1, read.capacityMin},
  };
  Reader reader(text, fileName);
  for (const Section& section : sections) {
    for (int h = 0; h < section.headerLines; ++h) reader.skipHeaderLine();
    for (int row = 0; row < section.rows; ++row) {
      int32_t label = 0;
      if (!reader.readNumber(section.name, row + 1, label, error)) return false;
      for (int v = 0; v < section.valuesPerRow; ++v) {
        if (!reader.readNumber(section.name, row + 1, section.values[row * section.valuesPerRow + v],
                               error))
          return false;
      }
    }
  }

  // The models write the total transfer and the total demand of a period as one number.
  for (int s = 0; s < kPeriods; ++s) {
    long long total = 0;
    for (int q = 0; q < kMachines; ++q) {
      for (int r = 0; r < kMachines; ++r) {
        if (q != r) total += read.transfer[s][q][r];
      }
      if (total > INT32_MAX || total < INT32_MIN) {
        error = reader.where("transfers", s * kMachines + q + 1) + "the total transfer of period " +
                std::to_string(s) + " does not fit a 32-bit int";
        return false;
      }
    }
  }
  for (int s = 0; s < kPeriods; ++s) {
    long long total = 0;
    for (int q = 0; q < kMachines; ++q) {
      total += read.demand[q][s];
      if (total > INT32_MAX || total < INT32_MIN) {
        error = reader.where("demands", q + 1) + "the total demand of period " + std::to_string(s) +
                " does not fit a 32-bit int";
        return false;
      }
    }
  }
  // A plan's rearrangement cost counts each location at most once per period change, and the
  // three-period model writes it as one number.
  long long largestRearrangement = 0;
  for (int u = 0; u < kMachines; ++u) {
    largestRearrangement +=
        (kPeriods - 1) * std::llabs(static_cast<long long>(read.rearrangementCost[u]));
    if (largestRearrangement > INT32_MAX) {
      error = reader.where("rearrangement costs", u + 1) +
              "a plan's rearrangement cost could exceed 2147483647";
      return false;
    }
  }
  out = read;
  return true;
}

ReadStatus readInstance(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A folder opens like a file here but holds no data to read.
  std::error_code ignored;
  if (!file || std::filesystem::is_directory(path, ignored)) {
    std::fputs("error in reading", stdout);
    std::fflush(stdout);
    return ReadStatus::cannotOpen;
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  std::string error;
  if (!parseInstance(contents.str(), path, instance, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return ReadStatus::malformed;
  }
  return ReadStatus::ok;
}
