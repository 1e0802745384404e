#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "data/instance.h"
#include "io/console.h"
#include "io/io.h"

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The token that starts at `pos` after the blanks of its line (empty at a line end).
std::string tokenAt(const std::string& text, size_t pos) {
  while (pos < text.size() && text[pos] != '\n' && isBlank(text[pos])) ++pos;
  size_t end = pos;
  while (end < text.size() && !isBlank(text[end])) ++end;
  return text.substr(pos, end - pos);
}

// A whole number with an optional sign: what every value of the file is.
bool isInteger(const std::string& token) {
  const size_t digits = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
  if (token.size() <= digits) return false;
  for (size_t i = digits; i < token.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(token[i])) == 0) return false;
  return true;
}

// Walks the file text with the reads the format is made of: a header line, thrown away whatever
// its length, and a number followed by all the white space after it (or, for files read row by
// row, only the blanks after it on its line). Counts lines as it goes, so every message can name
// the line of its token.
class Reader {
 public:
  Reader(const std::string& text, const std::string& shownName) : text_(text), name_(shownName) {}

  void skipHeaderLine() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size()) step();
  }

  // Skips the blank lines before a header line, as the white space after a section's last value
  // is skipped by the reading of that value.
  void skipBlankLines() {
    size_t at = pos_;
    long line = line_;
    for (;;) {
      while (at < text_.size() && text_[at] != '\n' && isBlank(text_[at])) ++at;
      if (at >= text_.size() || text_[at] != '\n') return;
      ++at;
      ++line;
      pos_ = at;
      line_ = line;
    }
  }

  // Reads one integer token of the current section's data row `row` (from 1) and the line it
  // stands on. With `withinLine` only the blanks on the token's line are skipped after it, and
  // the token must stand on the line where the reading is.
  bool readNumber(const char* section, int row, int32_t& value, int32_t& line, std::string& error,
                  bool withinLine = false) {
    // White space left by a header line (an indented row, blank lines) is skipped too.
    if (withinLine) {
      skipLineBlanks();
    } else {
      skipBlanks();
    }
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
    if (withinLine) {
      skipLineBlanks();
    } else {
      skipBlanks();
    }
    return true;
  }

  // At the end of a line (or of the file), with only blanks before it since the last token.
  bool atLineEnd() const { return pos_ >= text_.size() || text_[pos_] == '\n'; }

  // Moves past the line end that the reading stands at.
  void nextLine() {
    if (pos_ < text_.size() && text_[pos_] == '\n') step();
  }

  // The number of whitespace-separated tokens on the line that starts at the reading.
  int tokensOnLine() const {
    int count = 0;
    size_t at = pos_;
    for (;;) {
      while (at < text_.size() && text_[at] != '\n' && isBlank(text_[at])) ++at;
      if (at >= text_.size() || text_[at] == '\n') return count;
      ++count;
      while (at < text_.size() && !isBlank(text_[at])) ++at;
    }
  }

  // The token where the reading stands, after the blanks of its line.
  std::string tokenHere() const { return tokenAt(text_, pos_); }

  long line() const { return line_; }
  size_t position() const { return pos_; }
  bool atEnd() const { return pos_ >= text_.size(); }

  std::string where(long line, const char* section, int row) const {
    return name_ + ":" + std::to_string(line) + ": " + section + ", row " + std::to_string(row) +
           ": ";
  }

  const std::string& name() const { return name_; }

 private:
  void step() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) step();
  }

  void skipLineBlanks() {
    while (pos_ < text_.size() && text_[pos_] != '\n' && isBlank(text_[pos_])) ++pos_;
  }

  // The line of the file's last byte; a line end belongs to the line it ends.
  long endLine() const { return !text_.empty() && text_.back() == '\n' ? line_ - 1 : line_; }

  static std::string shown(const std::string& token) {
    return printableText(token.size() <= 24 ? token : token.substr(0, 24)) +
           (token.size() <= 24 ? "" : "...");
  }

  const std::string& text_;
  const std::string& name_;
  size_t pos_ = 0;
  long line_ = 1;  // line of text_[pos_]
};

// Where a reading of the file stopped: how far it came, and the message of its fault.
struct Attempt {
  bool read = false;
  // The reading did not stop on a fault of a value but found the file laid out for other
  // sizes: numbers where a header line or the end of the data is due.
  bool misread = false;
  size_t stoppedAt = 0;
  std::string error;
  // Per section, the label and the line of every row.
  std::vector<std::vector<std::pair<int32_t, int32_t>>> labels;
};

// One section of the file: its name, header lines, rows and the values of each row, and where
// row r's values go.
struct Section {
  const char* name;
  int headerLines;
  int rows;
  int valuesPerRow;
  // The place of value v of row r in the instance, and of its line.
  int32_t* (*value)(Instance& data, int row, int v);
};

int32_t* distanceValue(Instance& d, int row, int v) { return &d.distance[row][v]; }
int32_t* capableValue(Instance& d, int row, int v) { return &d.capable[row][v]; }
int32_t* transferValue(Instance& d, int row, int v) {
  return &d.transfer[row / d.products][row % d.products][v];
}
int32_t* demandValue(Instance& d, int row, int v) { return &d.demand[row][v]; }
int32_t* rearrangementValue(Instance& d, int row, int) { return &d.rearrangementCost[row]; }
int32_t* capacityMaxValue(Instance& d, int row, int) { return &d.capacityMax[row]; }
int32_t* capacityMinValue(Instance& d, int row, int) { return &d.capacityMin[row]; }

std::vector<Section> sectionsOf(const Instance& data) {
  const int n = data.machines, p = data.products, t = data.periods;
  return {
      {"distances", 2, n, n, distanceValue},
      {"capabilities", 2, n, p, capableValue},
      {"transfers", 2, t * p, p, transferValue},
      {"demands", 2, p, t, demandValue},
      {"rearrangement costs", 1, n, 1, rearrangementValue},
      {"upper capacities", 1, n, 1, capacityMaxValue},
      {"lower capacities", 1, n, 1, capacityMinValue},
  };
}

// Reads the classic sizes token by token: a row is its label and its values in the token
// stream, whatever the lines. A file of other sizes shows where this reading meets a number
// in the place of a section's first header line, or after the last section: it is not taken
// as the classic layout then (`misread`).
Attempt readTokens(const std::string& text, const std::string& shownName, Instance& read,
                   Instance& lines) {
  Attempt attempt;
  Reader reader(text, shownName);
  const std::string sizes = sizesText(read.machines, read.products, read.periods);
  for (const Section& section : sectionsOf(read)) {
    attempt.labels.emplace_back();
    if (isInteger(reader.tokenHere())) {
      attempt.misread = true;
      attempt.error = shownName + ":" + std::to_string(reader.line()) + ": " + section.name +
                      ": expected the section's header line, found the number '" +
                      printableText(reader.tokenHere()) +
                      "': the sections before it hold more numbers than " + sizes + " give";
      attempt.stoppedAt = reader.position();
      return attempt;
    }
    for (int h = 0; h < section.headerLines; ++h) reader.skipHeaderLine();
    for (int row = 0; row < section.rows; ++row) {
      int32_t label = 0, labelLine = 0;
      if (!reader.readNumber(section.name, row + 1, label, labelLine, attempt.error)) {
        attempt.stoppedAt = reader.position();
        return attempt;
      }
      attempt.labels.back().emplace_back(label, labelLine);
      for (int v = 0; v < section.valuesPerRow; ++v) {
        if (!reader.readNumber(section.name, row + 1, *section.value(read, row, v),
                               *section.value(lines, row, v), attempt.error)) {
          attempt.stoppedAt = reader.position();
          return attempt;
        }
      }
    }
  }
  attempt.stoppedAt = reader.position();
  if (isInteger(reader.tokenHere())) {
    attempt.misread = true;
    attempt.error = shownName + ":" + std::to_string(reader.line()) +
                    ": expected the end of the data, found the number '" +
                    printableText(reader.tokenHere()) + "': the file holds more numbers than " +
                    sizes + " give";
    return attempt;
  }
  attempt.read = true;
  return attempt;
}

// Reads sizes given by the file row by row: every row is its label and exactly its values on
// one line.
Attempt readRows(const std::string& text, const std::string& shownName, Instance& read,
                 Instance& lines) {
  Attempt attempt;
  Reader reader(text, shownName);
  const std::string sizes = sizesText(read.machines, read.products, read.periods);
  for (const Section& section : sectionsOf(read)) {
    attempt.labels.emplace_back();
    reader.skipBlankLines();
    for (int h = 0; h < section.headerLines; ++h) reader.skipHeaderLine();
    reader.skipBlankLines();
    for (int row = 0; row < section.rows; ++row) {
      const long rowLine = reader.line();
      const int found = reader.tokensOnLine();
      if (found == 0 && reader.atEnd()) {
        attempt.error = reader.where(rowLine > 1 ? rowLine - 1 : rowLine, section.name, row + 1) +
                        "the file ends early";
        attempt.stoppedAt = reader.position();
        return attempt;
      }
      // Every token is read first, so that a word where a number is due is named as such.
      int32_t label = 0, labelLine = 0;
      bool numbers = found > 0 && reader.readNumber(section.name, row + 1, label, labelLine,
                                                    attempt.error, true);
      if (numbers) attempt.labels.back().emplace_back(label, labelLine);
      for (int v = 0; numbers && v < section.valuesPerRow && !reader.atLineEnd(); ++v)
        numbers = reader.readNumber(section.name, row + 1, *section.value(read, row, v),
                                    *section.value(lines, row, v), attempt.error, true);
      if (numbers && found != 1 + section.valuesPerRow) {
        attempt.error = reader.where(rowLine, section.name, row + 1) + "expected a label and " +
                        std::to_string(section.valuesPerRow) + " value" +
                        (section.valuesPerRow == 1 ? "" : "s") + " on the line (" + sizes +
                        "), found " + std::to_string(found) + " number" + (found == 1 ? "" : "s");
        numbers = false;
      }
      if (!numbers) {
        if (found == 0)
          attempt.error = reader.where(rowLine, section.name, row + 1) + "expected a label and " +
                          std::to_string(section.valuesPerRow) + " value" +
                          (section.valuesPerRow == 1 ? "" : "s") + " (" + sizes +
                          "), found an empty line";
        attempt.stoppedAt = reader.position();
        return attempt;
      }
      reader.nextLine();
    }
    // A row of this section's length where the next header is due: a row too many, which
    // would otherwise be taken for that header and shift every section after it.
    reader.skipBlankLines();
    if (isInteger(reader.tokenHere()) && reader.tokensOnLine() == 1 + section.valuesPerRow) {
      attempt.error = reader.where(reader.line(), section.name, section.rows + 1) +
                      "one row more than the " + std::to_string(section.rows) + " that " + sizes +
                      " give";
      attempt.stoppedAt = reader.position();
      return attempt;
    }
  }
  attempt.read = true;
  attempt.stoppedAt = reader.position();
  return attempt;
}

// Where a line of the text starts, `lines` lines after the one that starts at `pos`.
size_t lineStart(const std::string& text, size_t pos, int lines) {
  for (int l = 0; l < lines && pos < text.size(); ++l) {
    while (pos < text.size() && text[pos] != '\n') ++pos;
    if (pos < text.size()) ++pos;
  }
  return pos;
}

// The number of tokens on the line that starts at `pos`, and whether all of them are integers.
int tokenCount(const std::string& text, size_t pos, bool* allIntegers = nullptr) {
  int count = 0;
  bool integers = true;
  for (;;) {
    while (pos < text.size() && text[pos] != '\n' && isBlank(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] == '\n') break;
    ++count;
    const size_t start = pos;
    while (pos < text.size() && !isBlank(text[pos])) ++pos;
    size_t digit = start;
    if (text[digit] == '+' || text[digit] == '-') ++digit;
    bool number = digit < pos;
    for (size_t c = digit; c < pos && number; ++c)
      number = std::isdigit(static_cast<unsigned char>(text[c])) != 0;
    integers = integers && number;
  }
  if (allIntegers != nullptr) *allIntegers = integers && count > 0;
  return count;
}

size_t skipBlankLinesFrom(const std::string& text, size_t pos) {
  for (;;) {
    size_t at = pos;
    while (at < text.size() && text[at] != '\n' && isBlank(text[at])) ++at;
    if (at >= text.size() || text[at] != '\n') return pos;
    pos = at + 1;
  }
}

long lineNumberAt(const std::string& text, size_t pos) {
  return 1 + static_cast<long>(std::count(
                 text.begin(), text.begin() + static_cast<long>(std::min(pos, text.size())), '\n'));
}

// The sizes that the file's lines give when every row stands on a line of its own: N from the
// first distance row, P from the first capability row, T from the number of transfer rows
// divided by P. A section's rows are the lines that start with an integer after its header
// lines (blank lines between them are skipped). When the lines of the distances, the
// capabilities or the transfers do not agree with these sizes, `why` says where, for the line
// `whyLine`. `firstSectionRows` counts the distance rows, whatever the length of the first.
struct LineSizes {
  bool found = false;
  int machines = 0, products = 0, periods = 0;
  int firstSectionRows = 0;
  long whyLine = 0;
  std::string why;
};

// True when the line at `pos` holds `tokens` tokens (any number when `tokens` is 0 or less) and
// the first is an integer.
bool isRowLine(const std::string& text, size_t pos, int tokens) {
  return isInteger(tokenAt(text, pos)) && (tokens <= 0 || tokenCount(text, pos) == tokens);
}

// Where the rows of the section whose header lines start at `pos` begin: after blank lines,
// `headerLines` lines, and blank lines again.
size_t sectionRows(const std::string& text, size_t pos, int headerLines) {
  return skipBlankLinesFrom(text, lineStart(text, skipBlankLinesFrom(text, pos), headerLines));
}

// The rows of a section from `pos` on: where each starts and how many tokens it holds, up to
// the first line that is no row.
struct RowLines {
  std::vector<size_t> starts;
  std::vector<int> tokens;
  size_t end = 0;  // the line after the last row
};

RowLines rowLinesFrom(const std::string& text, size_t pos) {
  RowLines rows;
  while (pos < text.size() && isRowLine(text, pos, 0)) {
    rows.starts.push_back(pos);
    rows.tokens.push_back(tokenCount(text, pos));
    pos = lineStart(text, pos, 1);
  }
  rows.end = pos;
  return rows;
}

std::string valuesText(int count) {
  return std::to_string(count) + (count == 1 ? " value" : " values");
}

std::string numbersText(int count) {
  return std::to_string(count) + (count == 1 ? " number" : " numbers");
}

LineSizes sizesFromLines(const std::string& text) {
  LineSizes sizes;
  const auto fault = [&](size_t pos, std::string why) {
    sizes.whyLine = lineNumberAt(text, std::min(pos, text.size()));
    // At the end of a file that ends with its line end, the place is its last line.
    if (pos >= text.size() && !text.empty() && text.back() == '\n' && sizes.whyLine > 1)
      --sizes.whyLine;
    sizes.why = std::move(why);
    return sizes;
  };
  size_t pos = sectionRows(text, 0, 2);
  sizes.machines = tokenCount(text, pos) - 1;
  const RowLines distances = rowLinesFrom(text, pos);
  sizes.firstSectionRows = static_cast<int>(distances.starts.size());
  const int n = sizes.machines, r = sizes.firstSectionRows;
  if (r == 0) sizes.machines = 0;  // no row where the first is due: the lines give no sizes
  if (n < 1 || r == 0) return sizes;
  if (r != n) {
    // The first row gives N, the number of rows another: name the row that differs.
    const bool othersSquare =
        r >= 2 && std::all_of(distances.tokens.begin() + 1, distances.tokens.end(),
                              [&](int count) { return count == r + 1; });
    const bool allAlike = std::all_of(distances.tokens.begin(), distances.tokens.end(),
                                      [&](int count) { return count == n + 1; });
    if (othersSquare)
      return fault(distances.starts[0], "distances, row 1: expected a label and " + valuesText(r) +
                                            " on the line (the section's " + std::to_string(r) +
                                            " rows give " + std::to_string(r) +
                                            " machines), found " + numbersText(n + 1));
    if (allAlike && r > n)
      return fault(distances.starts[n], "distances, row " + std::to_string(n + 1) +
                                            ": one row more than the " + std::to_string(n) +
                                            " that its rows of " + valuesText(n) + " give");
    if (allAlike)
      return fault(distances.end, "distances, row " + std::to_string(r + 1) +
                                      ": the section ends after " + std::to_string(r) +
                                      " rows, but its rows of " + valuesText(n) + " give " +
                                      std::to_string(n) + " machines");
    size_t row = 1;
    while (distances.tokens[row] == n + 1) ++row;
    return fault(distances.starts[row],
                 "distances, row " + std::to_string(row + 1) + ": expected a label and " +
                     valuesText(n) + " on the line (" + std::to_string(n) +
                     " machines, from row 1), found " + numbersText(distances.tokens[row]));
  }
  pos = sectionRows(text, distances.end, 2);
  sizes.products = tokenCount(text, pos) - 1;
  if (sizes.products < 1) return sizes;
  const int p = sizes.products;
  const RowLines capabilities = rowLinesFrom(text, pos);
  const int rc = static_cast<int>(capabilities.starts.size());
  if (rc > n)
    return fault(capabilities.starts[n], "capabilities, row " + std::to_string(n + 1) +
                                             ": one row more than the " + std::to_string(n) +
                                             " machines of the distances");
  if (rc < n)
    return fault(capabilities.end, "capabilities, row " + std::to_string(rc + 1) +
                                       ": the section ends after " + std::to_string(rc) +
                                       " rows, but the distances give " + std::to_string(n) +
                                       " machines");
  pos = sectionRows(text, capabilities.end, 2);
  const RowLines transfers = rowLinesFrom(text, pos);
  const int rows = static_cast<int>(transfers.starts.size());
  if (rows == 0 || rows % p != 0) {
    for (int row = 0; row < rows; ++row)
      if (transfers.tokens[row] != p + 1)
        return fault(transfers.starts[row], "transfers, row " + std::to_string(row + 1) +
                                                ": expected a label and " + valuesText(p) +
                                                " on the line (" + std::to_string(p) +
                                                " products, from the capabilities), found " +
                                                numbersText(transfers.tokens[row]));
    // A line of a row's length between rows, its first token no number: a label at fault.
    const size_t after = lineStart(text, transfers.end, 1);
    if (transfers.end < text.size() && tokenCount(text, transfers.end) == p + 1 &&
        isRowLine(text, after, p + 1))
      return fault(transfers.end, "transfers, row " + std::to_string(rows + 1) +
                                      ": expected a number, found '" +
                                      printableText(tokenAt(text, transfers.end)) + "'");
    return fault(pos, "transfers, row 1: the first rows give " + std::to_string(p) +
                          " products, and " + std::to_string(rows) + " rows of a label and " +
                          std::to_string(p) +
                          " values follow here, not a whole number of periods of " +
                          std::to_string(p) + " rows");
  }
  sizes.periods = rows / p;
  sizes.found = true;
  return sizes;
}

// The largest price of one unit of flow that a permutation row can give, in absolute value. A
// period's objective prices the flow from machine i to machine k at the sum of the distances
// from the locations of i to those of k; in a row that is a permutation every machine stands on
// exactly one location, so that sum is the one distance between two different locations (a
// flow between products of one machine goes nowhere and costs nothing). The largest |distance|
// over the pairs of different locations therefore prices every unit of every permutation row;
// the diagonal is never paid. Rows that repeat a machine can sum many distances: their plans
// are bounded one by one (plan/cost_bound.h) where they are costed.
long long largestPermutationUnitFlowCost(const Instance& data) {
  const int n = data.machines;
  long long largest = 0;
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v)
      if (u != v)
        largest = std::max(largest, std::llabs(static_cast<long long>(data.distance[u][v])));
  return largest;
}

// The total transfer of a period: what its products send to other products, summed row by
// row, and the first row after which the running total leaves the range of a 32-bit int (-1
// when none does).
struct PeriodTransfer {
  long long total = 0;
  int rowOutOfRange = -1;
};

PeriodTransfer periodTransfer(const Instance& read, int period) {
  PeriodTransfer transfer;
  const int p = read.products;
  for (int q = 0; q < p; ++q) {
    for (int r = 0; r < p; ++r)
      if (q != r) transfer.total += read.transfer[period][q][r];
    if (transfer.rowOutOfRange < 0 && (transfer.total > INT32_MAX || transfer.total < INT32_MIN))
      transfer.rowOutOfRange = q;
  }
  return transfer;
}

// The sums the models write as one number must fit, and no permutation plan may cost more than
// kMaxCost nor less than -kMaxCost. Returns false with the message otherwise.
bool checkTotals(const Instance& read, const Instance& lines, const Reader& reader,
                 const std::string& shownName, std::string& error) {
  const int n = read.machines, p = read.products, t = read.periods;
  // The models write the total transfer and the total demand of a period as one number. A
  // message names the row whose last value took the running total out of the range.
  for (int s = 0; s < t; ++s) {
    const PeriodTransfer transfer = periodTransfer(read, s);
    if (transfer.rowOutOfRange >= 0) {
      const int q = transfer.rowOutOfRange;
      error = reader.where(lines.transfer[s][q][p - 1], "transfers", s * p + q + 1) +
              "the total transfer of period " + std::to_string(s) + " does not fit a 32-bit int";
      return false;
    }
  }
  for (int s = 0; s < t; ++s) {
    long long total = 0;
    for (int q = 0; q < p; ++q) {
      total += read.demand[q][s];
      if (total > INT32_MAX || total < INT32_MIN) {
        error = reader.where(lines.demand[q][t - 1], "demands", q + 1) +
                "the total demand of period " + std::to_string(s) + " does not fit a 32-bit int";
        return false;
      }
    }
  }

  // A period's flows between different machines carry at most its total transfer (all of it is
  // routed, every flow is at least 0), each unit of a permutation row at a cost of at most
  // largestPermutationUnitFlowCost in absolute value; a period with a negative total or
  // transfer has no solution and adds nothing. Each location pays its rearrangement cost at most
  // once per change of period. These are the plans of the search; a plan whose rows repeat
  // machines is checked against its own bound where it is costed.
  long long totalTransfer = 0, pairFlow = 0;
  for (int s = 0; s < t; ++s) {
    totalTransfer += periodTotalTransfer(read, s);
    pairFlow += largestMachinePairFlow(read, s);
  }
  long long rearrangement = 0;
  for (int u = 0; u < n; ++u)
    rearrangement += std::llabs(static_cast<long long>(read.rearrangementCost[u]));
  const long long unitFlowCost = largestPermutationUnitFlowCost(read);
  const long long distances = distanceSum(read);
  // A permutation row maps the ordered pairs of different machines one to one onto the ordered
  // pairs of different locations: its objective is also at most the largest flow of one pair
  // of machines times the sum of the distances. The smaller bound is taken. Where each machine
  // makes one product of its own (a QAPLIB instance), the two products exchange when the flows
  // and the distances exchange roles: the check does not depend on which matrix is which. Up to
  // T x 2^31 units at up to N^2 x 2^31 each, and T x N x 2^31 of rearrangement: past 64 bits.
  const __int128 byTransfer = static_cast<__int128>(totalTransfer) * unitFlowCost;
  const __int128 byPairs = static_cast<__int128>(pairFlow) * distances;
  const __int128 bound =
      std::min(byTransfer, byPairs) + static_cast<__int128>(t - 1) * rearrangement;
  if (bound > kMaxCost) {
    const std::string parts =
        byTransfer <= byPairs
            ? std::to_string(totalTransfer) + " (total transfer) x " +
                  std::to_string(unitFlowCost) + " (largest distance between two locations)"
            : std::to_string(pairFlow) +
                  " (largest flow between two machines, summed over the periods) x " +
                  std::to_string(distances) + " (sum of the distances)";
    error = shownName + ": a plan's cost could exceed " + std::to_string(kMaxCost) +
            ": its bound is " + decimalText(bound) + " = " + parts + " + " + std::to_string(t - 1) +
            " x " + std::to_string(rearrangement) + " (rearrangement costs)";
    return false;
  }
  return true;
}

// Values that have no meaning are refused: capabilities other than 0 and 1, negative transfers,
// demands and capacities. The first in file order is named.
bool checkValues(const Instance& read, const Instance& lines, const Reader& reader,
                 std::string& error) {
  const int n = read.machines, p = read.products, t = read.periods;
  for (int i = 0; i < n; ++i)
    for (int q = 0; q < p; ++q)
      if (read.capable[i][q] != 0 && read.capable[i][q] != 1) {
        error = reader.where(lines.capable[i][q], "capabilities", i + 1) +
                "expected 0 or 1, found " + std::to_string(read.capable[i][q]);
        return false;
      }
  for (int s = 0; s < t; ++s)
    for (int q = 0; q < p; ++q)
      for (int r = 0; r < p; ++r)
        if (read.transfer[s][q][r] < 0) {
          error = reader.where(lines.transfer[s][q][r], "transfers", s * p + q + 1) +
                  "a transfer cannot be negative, found " + std::to_string(read.transfer[s][q][r]);
          return false;
        }
  for (int q = 0; q < p; ++q)
    for (int s = 0; s < t; ++s)
      if (read.demand[q][s] < 0) {
        error = reader.where(lines.demand[q][s], "demands", q + 1) +
                "a demand cannot be negative, found " + std::to_string(read.demand[q][s]);
        return false;
      }
  const struct {
    const char* name;
    const std::vector<int32_t>& values;
    const std::vector<int32_t>& lines;
  } capacities[] = {{"upper capacities", read.capacityMax, lines.capacityMax},
                    {"lower capacities", read.capacityMin, lines.capacityMin}};
  for (const auto& section : capacities)
    for (int i = 0; i < n; ++i)
      if (section.values[i] < 0) {
        error = reader.where(section.lines[i], section.name, i + 1) +
                "a capacity cannot be negative, found " + std::to_string(section.values[i]);
        return false;
      }
  return true;
}

// What may be meant but is worth a word: negative distances or rearrangement costs (bonuses),
// a lower capacity above the upper one (the machine can never be in use), row labels out of
// sequence, text after the last section. One line per kind, for the first case.
std::vector<std::string> warningsOf(const Instance& read, const Instance& lines,
                                    const Reader& reader, const Attempt& attempt,
                                    const std::string& text) {
  std::vector<std::string> warnings;
  const int n = read.machines;
  const auto first = [&](const char* section, auto matches, auto describe) {
    int count = 0;
    std::string message;
    for (int row = 0; row < n; ++row)
      for (int column = 0; column < n; ++column)
        if (matches(row, column) && count++ == 0) message = describe(row, column);
    if (count == 0) return;
    if (count > 1) message += " (and " + std::to_string(count - 1) + " more)";
    warnings.push_back(message);
    (void)section;
  };
  first(
      "distances", [&](int u, int v) { return read.distance[u][v] < 0; },
      [&](int u, int v) {
        return reader.where(lines.distance[u][v], "distances", u + 1) + "warning: distance " +
               std::to_string(read.distance[u][v]) + " is negative: a flow over it lowers the cost";
      });
  first(
      "rearrangement costs",
      [&](int u, int column) { return column == 0 && read.rearrangementCost[u] < 0; },
      [&](int u, int) {
        return reader.where(lines.rearrangementCost[u], "rearrangement costs", u + 1) +
               "warning: rearrangement cost " + std::to_string(read.rearrangementCost[u]) +
               " is negative: a change of machine there lowers the cost";
      });
  first(
      "lower capacities",
      [&](int i, int column) { return column == 0 && read.capacityMin[i] > read.capacityMax[i]; },
      [&](int i, int) {
        return reader.where(lines.capacityMin[i], "lower capacities", i + 1) +
               "warning: lower capacity " + std::to_string(read.capacityMin[i]) +
               " is above the upper capacity " + std::to_string(read.capacityMax[i]) +
               ": machine " + std::to_string(i) + " can never be in use";
      });
  const char* const names[] = {"distances",       "capabilities",        "transfers",
                               "demands",         "rearrangement costs", "upper capacities",
                               "lower capacities"};
  for (size_t section = 0; section < attempt.labels.size() && section < 7; ++section) {
    const auto& labels = attempt.labels[section];
    for (size_t row = 1; row < labels.size(); ++row)
      if (static_cast<long long>(labels[row].first) !=
          static_cast<long long>(labels[row - 1].first) + 1) {
        warnings.push_back(
            reader.where(labels[row].second, names[section], static_cast<int>(row) + 1) +
            "warning: label " + std::to_string(labels[row].first) + " does not follow label " +
            std::to_string(labels[row - 1].first) +
            ": rows are taken in their order, whatever their labels");
        break;
      }
  }
  const size_t rest = text.find_first_not_of(" \t\r\n\f\v", attempt.stoppedAt);
  if (rest != std::string::npos)
    warnings.push_back(reader.name() + ":" + std::to_string(lineNumberAt(text, rest)) +
                       ": warning: text after the last section is not read");
  return warnings;
}

bool withinLimits(int machines, int products, int periods) {
  return machines >= kMinMachines && machines <= kMaxMachines && products >= kMinProducts &&
         products <= kMaxProducts && periods >= kMinPeriods && periods <= kMaxPeriods;
}

// The message of a file that no reading takes: the fault of its own sizes where its lines
// give them, the classic reading's where the file looks like the classic layout with rows
// split over lines, and where the lines stop agreeing with the sizes of their first rows
// otherwise.
std::string refusal(const std::string& text, const std::string& shownName, const LineSizes& sizes,
                    bool classic, const Attempt& tokens, const Attempt& rows) {
  const std::string limits = "this program takes " + std::to_string(kMinMachines) + " to " +
                             std::to_string(kMaxMachines) + " machines, " +
                             std::to_string(kMinProducts) + " to " + std::to_string(kMaxProducts) +
                             " products and " + std::to_string(kMinPeriods) + " to " +
                             std::to_string(kMaxPeriods) + " periods";
  const std::string firstRowLine = std::to_string(lineNumberAt(text, sectionRows(text, 0, 2)));
  if (sizes.found && !withinLimits(sizes.machines, sizes.products, sizes.periods))
    return shownName + ":" + firstRowLine + ": the first rows give " +
           sizesText(sizes.machines, sizes.products, sizes.periods) + "; " + limits;
  // A classic file whose value is at fault reads up to that value number by number.
  if (sizes.found) return classic && !tokens.misread ? tokens.error : rows.error;
  if (sizes.machines < 1) return tokens.error;
  if (sizes.machines > kMaxMachines)
    return shownName + ":" + firstRowLine + ": the first distance row gives " +
           std::to_string(sizes.machines) + " machines; " + limits;
  std::string linesError;
  if (!sizes.why.empty()) {
    linesError = shownName + ":" + std::to_string(sizes.whyLine) + ": " + sizes.why;
  } else if (sizes.machines >= kMinMachines) {
    // No products can be told: a reading of one period names a fault in the distances or the
    // capabilities, where the sizes are known.
    const int products = std::clamp(sizes.products, kMinProducts, kMaxProducts);
    Instance probe = makeInstance(sizes.machines, products, 1);
    Instance probeLines = makeInstance(sizes.machines, products, 1);
    const Attempt partial = readRows(text, shownName, probe, probeLines);
    if (!partial.read && partial.labels.size() <= 2) linesError = partial.error;
  }
  if (linesError.empty() || tokens.misread) return linesError.empty() ? tokens.error : linesError;
  // The classic reading stopped on a value. Its message stands where it stopped inside the
  // distances or past the capabilities, or where the lines look like the classic layout with
  // rows split over lines; a stop in the capabilities after rows of the distances that do not
  // agree is theirs.
  const bool distancesAgree = sizes.firstSectionRows == sizes.machines;
  if (!distancesAgree) return tokens.labels.size() == 2 ? linesError : tokens.error;
  const bool classicLooking = sizes.machines == kDesignMachines &&
                              (sizes.products < 1 || sizes.products == kDesignProducts);
  return classicLooking ? tokens.error : linesError;
}

}  // namespace

bool parseInstance(const std::string& text, const std::string& fileName, Instance& out,
                   std::string& error) {
  std::vector<std::string> warnings;
  return parseInstance(text, fileName, out, error, warnings);
}

bool parseInstance(const std::string& fileText, const std::string& fileName, Instance& out,
                   std::string& error, std::vector<std::string>& warnings) {
  const std::string shownName = printableText(fileName);
  // Lines that end in a carriage return alone (as old Mac editors wrote them) are lines too.
  std::string crLines;
  const bool crOnly =
      fileText.find('\n') == std::string::npos && fileText.find('\r') != std::string::npos;
  if (crOnly) {
    crLines = fileText;
    std::replace(crLines.begin(), crLines.end(), '\r', '\n');
  }
  const std::string& text = crOnly ? crLines : fileText;

  const LineSizes sizes = sizesFromLines(text);
  const bool classic = sizes.found && sizes.machines == kDesignMachines &&
                       sizes.products == kDesignProducts && sizes.periods == kDesignPeriods;
  const bool inLimits = sizes.found && withinLimits(sizes.machines, sizes.products, sizes.periods);

  // Two readings: by the sizes that the lines give, every row on its line; and the classic 6 x
  // 6 x 3 number by number, whatever the lines, which takes the file only when it is laid out
  // as that exactly (no number where a header line or the end of the data is due).
  Instance tokensRead = makeDesignInstance();
  Instance tokenLines = makeDesignInstance();  // the line of every value, in the same layout
  const Attempt tokens = readTokens(text, shownName, tokensRead, tokenLines);
  Attempt rows;
  Instance rowsRead, rowLines;
  if (inLimits) {
    rowsRead = makeInstance(sizes.machines, sizes.products, sizes.periods);
    rowLines = makeInstance(sizes.machines, sizes.products, sizes.periods);
    rows = readRows(text, shownName, rowsRead, rowLines);
  }

  Instance read, lines;
  Attempt used;
  if (rows.read) {
    // Both readings take the file only when the token reading also ends where the file does.
    const bool tokensTakeAll =
        tokens.read && text.find_first_not_of(" \t\r\n\f\v", tokens.stoppedAt) == std::string::npos;
    if (!classic && tokensTakeAll) {
      error = shownName + ":1: the sizes cannot be told apart: the first rows give " +
              sizesText(sizes.machines, sizes.products, sizes.periods) +
              ", but the file reads as well with " +
              sizesText(kDesignMachines, kDesignProducts, kDesignPeriods) +
              " and rows split over lines";
      return false;
    }
    read = std::move(rowsRead);
    lines = std::move(rowLines);
    used = rows;
  } else if (tokens.read) {
    read = std::move(tokensRead);
    lines = std::move(tokenLines);
    used = tokens;
  } else {
    error = refusal(text, shownName, sizes, classic, tokens, rows);
    return false;
  }
  Reader reader(text, shownName);
  if (!checkValues(read, lines, reader, error)) return false;
  if (!checkTotals(read, lines, reader, shownName, error)) return false;
  warnings = warningsOf(read, lines, reader, used, text);
  out = std::move(read);
  return true;
}

namespace {

// What readInstanceFile writes on no console.
class NoConsole : public Console {
 public:
  void write(const std::string&) override {}
  bool showsDetail() const override { return false; }
};

}  // namespace

ReadStatus readInstanceFile(const std::string& path, Instance& out) {
  NoConsole none;
  return readInstanceFile(path, out, none);
}

ReadStatus readInstanceFile(const std::string& path, Instance& out, Console& console) {
  const std::string shownName = printableText(path);
  std::string text, why;
  switch (readFileBounded(path, kMaxDataFileBytes, text, why)) {
    case FileReadStatus::ok:
      break;
    case FileReadStatus::missing:
    case FileReadStatus::folder:
    case FileReadStatus::cannotOpen:
      console.write("error in reading");
      reportError("%s: cannot open the data file: %s", shownName.c_str(), why.c_str());
      return ReadStatus::cannotOpen;
    case FileReadStatus::tooLarge:
      reportError("%s: the data file is larger than %zu bytes; it is not read", shownName.c_str(),
                  kMaxDataFileBytes);
      return ReadStatus::malformed;
    case FileReadStatus::readFailed:
      reportError("%s: cannot read the data file: %s", shownName.c_str(), why.c_str());
      return ReadStatus::malformed;
  }
  std::string error;
  std::vector<std::string> warnings;
  if (!parseInstance(text, path, out, error, warnings)) {
    reportError("%s", error.c_str());
    return ReadStatus::malformed;
  }
  for (const std::string& warning : warnings) reportError("%s", warning.c_str());
  return ReadStatus::ok;
}
