/*
 * Cuts the text of a result file into numbered lines and tab-separated fields, turns fields into
 * numbers and builds the messages for input that does not fit. A plan row goes through
 * splitFields, then parseInt field by field, and shown quotes the offending text in the reason.
 * The parsers report failure by returning false, and the number parsers write their output only on
 * success. planListingAt only counts rows; it does not check their numbers.
 */
#include "result_files/result_lines.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace results_detail {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// True for an optional minus sign followed by at least one digit and nothing else.
bool isWholeNumberText(const std::string& field) {
  // For "-" alone start is 1, equal to the size, so a sign without digits fails just as an empty
  // field does.
  const size_t start = !field.empty() && field[0] == '-' ? 1 : 0;
  if (field.size() == start) return false;
  for (size_t i = start; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<TextLine> splitLines(const std::string& text) {
  std::vector<TextLine> lines;
  size_t start = 0;
  int number = 1;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool lastWithoutEnd = end == std::string::npos;
    if (lastWithoutEnd) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({number++, line});
    start = lastWithoutEnd ? text.size() : end + 1;
  }
  return lines;
}

std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t end = line.find('\t', start);
    const bool last = end == std::string::npos;
    if (last) end = line.size();
    size_t first = start;
    size_t stop = end;
    while (first < stop && line[first] == ' ') ++first;
    while (stop > first && line[stop - 1] == ' ') --stop;
    fields.push_back(line.substr(first, stop - first));
    if (last) break;
    start = end + 1;
  }
  // "3\t1\t" splits into "3", "1" and "", and the last is dropped. An empty line keeps its single
  // empty field, so the result is never empty.
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  return fields;
}

bool isBlankLine(const std::string& line) {
  for (char c : line) {
    if (!isBlank(c)) return false;
  }
  return true;
}

bool parseInt(const std::string& field, int& value) {
  // The longest int, "-2147483648", has 11 characters. The limit also turns away longer
  // zero-padded numbers.
  if (!isWholeNumberText(field) || field.size() > 12) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would reject a good number.
  errno = 0;
  const long long parsed = std::strtoll(field.c_str(), nullptr, 10);
  if (errno == ERANGE || parsed > 2147483647LL || parsed < -2147483648LL) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool parseWholeDouble(const std::string& field, double& value) {
  if (!isWholeNumberText(field)) return false;
  const double parsed = std::strtod(field.c_str(), nullptr);
  // A whole number with too many digits for a double comes back from strtod as infinity.
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool parseDecimal(const std::string& field, double& value) {
  const size_t point = field.find('.');
  if (point == std::string::npos) return parseWholeDouble(field, value);
  const std::string whole = field.substr(0, point);
  const std::string fraction = field.substr(point + 1);
  double ignored = 0.0;
  // Digits are needed on both sides of the point: ".5", "-.5" and "5." fail. In "1.2.3" the
  // fraction is "2.3", which fails at its point below.
  if (!parseWholeDouble(whole, ignored) || fraction.empty()) return false;
  for (char c : fraction) {
    if (c < '0' || c > '9') return false;
  }
  const double parsed = std::strtod(field.c_str(), nullptr);
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::string shown(const std::string& field) {
  constexpr size_t kShownLength = 40;
  std::string text;
  for (char c : field.substr(0, kShownLength)) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters;
    // as unsigned they are kept.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\t')
      text += "\\t";
    else
      text += u < 0x20 || u == 0x7f ? '?' : c;
  }
  if (field.size() > kShownLength) text += "...";
  return "'" + text + "'";
}

std::string located(const std::string& fileName, int line, const std::string& what) {
  return fileName + ":" + std::to_string(line) + ": " + what;
}

bool parsePlanRow(const std::string& line, int machines, PlanRow& row, std::string& what) {
  const std::vector<std::string> fields = splitFields(line);
  // The count now equals the number of fields, so only the range check below can still fail.
  if (machines <= 0) machines = static_cast<int>(fields.size());
  if (fields.size() != static_cast<size_t>(machines) || machines < kMinMachines ||
      machines > kMaxMachines) {
    what = machines >= kMinMachines && machines <= kMaxMachines
               ? "expected a plan row of " + std::to_string(machines) + " machine numbers, found " +
                     shown(line)
               : "expected a plan row of " + std::to_string(kMinMachines) + " to " +
                     std::to_string(kMaxMachines) + " machine numbers, found " + shown(line);
    return false;
  }
  std::vector<bool> seen(static_cast<size_t>(machines), false);
  // The row is overwritten before its fields are checked, so after a failure it may be partly
  // filled.
  row.assign(static_cast<size_t>(machines), 0);
  for (int u = 0; u < machines; ++u) {
    int machine = -1;
    if (!parseInt(fields[u], machine) || machine < 0 || machine >= machines) {
      what = "expected a machine number from 0 to " + std::to_string(machines - 1) + ", found " +
             shown(fields[u]);
      return false;
    }
    // With as many fields as machines, all in range and none repeated, an accepted row holds each
    // machine exactly once. For 3 machines, "2\t0\t2" fails at the last field.
    if (seen[static_cast<size_t>(machine)]) {
      what = "machine " + std::to_string(machine) + " stands on two locations of the row";
      return false;
    }
    seen[static_cast<size_t>(machine)] = true;
    row[static_cast<size_t>(u)] = machine;
  }
  return true;
}

PlanListing planListingAt(const std::vector<TextLine>& lines, size_t first) {
  PlanListing listing;
  for (size_t at = first; at < lines.size(); ++at) {
    const std::string& text = lines[at].text;
    if (isBlankLine(text)) continue;
    for (char c : text) {
      if (c != '\t' && c != '-' && (c < '0' || c > '9')) {
        listing.closed = true;
        return listing;
      }
    }
    ++listing.rows;
  }
  return listing;
}

}  // namespace results_detail
