/*
 * Checks a solution against a model text while the text is still arriving in parts. read() cuts
 * the parts into lines, readLine() handles each by the section it stands in, and terms, senses and
 * declarations are tested with values fetched through values_. A row may run over several lines,
 * so its sum, scale and exactness stay in members from its first term until endRow() judges and
 * resets them. The first failure fills why_, which stops further reading and is what finish()
 * reports, so finish() has to come after the last read().
 */
#include "model/model_check.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// A declared variable this close to an integer is that integer (the solver's own integrality
// tolerance).
constexpr double kIntegralityTolerance = 1e-5;

// '\r' counts as space so that lines ending in "\r\n", which are cut at '\n', read the same as
// plain ones.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string formatNumber(double value) {
  // 17 significant digits tell any two doubles apart, so a value just off its bound does not print
  // as the bound itself; the longest such text is 24 characters.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// A number at the start of `text` (a leading '+' allowed); the characters it took, 0 for none.
size_t parseNumber(std::string_view text, double& value) {
  // std::from_chars takes a '-' but refuses a '+', so the '+' is stepped over here and still
  // counted in the result: "+12" gives 3.
  size_t start = 0;
  if (!text.empty() && text.front() == '+') start = 1;
  const char* first = text.data() + start;
  const std::from_chars_result read = std::from_chars(first, text.data() + text.size(), value);
  if (read.ec != std::errc()) return 0;
  return static_cast<size_t>(read.ptr - text.data());
}

}  // namespace

ModelTextCheck::ModelTextCheck(Values values, ModelSection start)
    : values_(std::move(values)), section_(start) {}

void ModelTextCheck::fail(std::string why) {
  // Only the first reason is kept, since what follows a failure may be no more than its
  // consequence.
  if (why_.empty()) why_ = std::move(why);
}

void ModelTextCheck::read(const std::string& part) {
  if (!why_.empty()) return;
  std::string_view rest(part);
  // A line cut by the end of a part is completed first: "x(1," and then "2)\n" are read as
  // "x(1,2)". A part without any line end only makes the pending text longer.
  if (!pending_.empty()) {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      pending_.append(rest.data(), rest.size());
      return;
    }
    pending_.append(rest.data(), end);
    const std::string line = std::move(pending_);
    // A moved-from string has no specified content, so it is emptied explicitly before it is
    // tested or appended to again.
    pending_.clear();
    readLine(line);
    rest.remove_prefix(end + 1);
  }
  for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    readLine(rest.substr(0, end));
    if (!why_.empty()) return;
    rest.remove_prefix(end + 1);
  }
  // The unfinished rest is copied because the view points into the caller's part.
  pending_.assign(rest.data(), rest.size());
}

bool ModelTextCheck::finish(double& objective, std::string& why, bool whole) {
  // A last line without a line end is still waiting in pending_ and has to be read before the end
  // is judged.
  if (why_.empty() && !pending_.empty()) {
    const std::string line = std::move(pending_);
    pending_.clear();
    readLine(line);
  }
  if (why_.empty() && rowHasTerms_) fail("the row of " + rowStart_ + " has no sense");
  if (why_.empty() && whole && section_ != Section::end) fail("the model text ends before END");
  if (!why_.empty()) {
    why = why_;
    return false;
  }
  objective = objective_;
  why.clear();
  return true;
}

void ModelTextCheck::readLine(std::string_view line) {
  if (!why_.empty()) return;
  line = trimmed(line);
  if (line.empty()) return;
  const auto startSection = [&](Section next) {
    // A heading may not cut a row short: terms still open here were not closed by a sense and a
    // right-hand side. Objective terms do not set rowHasTerms_, so they pass.
    if (rowHasTerms_) fail("the row of " + rowStart_ + " has no sense");
    section_ = next;
  };
  // A heading is a word of capitals alone on its line: nearly every line is a term or a sense,
  // told from one by its first or last character.
  if (isLetter(line.front()) && line.back() != ')') {
    // A line such as "x(1) <= 3" gets here too; it matches no heading and goes on to the switch.
    if (line == "MINIMIZE") return startSection(Section::objective);
    if (line == "SUBJECT TO") return startSection(Section::rows);
    if (line == "BINARIES") return startSection(Section::binaries);
    if (line == "GENERALS") return startSection(Section::generals);
    if (line == "END") return startSection(Section::end);
  }
  switch (section_) {
    case Section::objective:
      readTerms(line);
      return;
    case Section::rows: {
      const size_t sense = line.find_first_of("<>=");
      if (sense == std::string_view::npos) {
        readTerms(line);
        return;
      }
      // The part before the sense may be empty, when all the terms stood on earlier lines;
      // endRow() refuses a row that has none at all.
      if (!readTerms(line.substr(0, sense))) return;
      std::string_view rhs = line.substr(sense);
      char kind = 'E';
      // The sense may be written "<", "<=" or "=<", and likewise for '>'; a lone "=" leaves 'E'.
      if (rhs.front() == '<' || (rhs.size() > 1 && rhs[0] == '=' && rhs[1] == '<')) kind = 'L';
      if (rhs.front() == '>' || (rhs.size() > 1 && rhs[0] == '=' && rhs[1] == '>')) kind = 'G';
      while (!rhs.empty() && (rhs.front() == '<' || rhs.front() == '>' || rhs.front() == '='))
        rhs.remove_prefix(1);
      endRow(kind, trimmed(rhs));
      return;
    }
    case Section::binaries:
    case Section::generals:
      declare(line, section_ == Section::binaries);
      return;
    case Section::none:
    case Section::end:
      fail("\"" + std::string(line.substr(0, 40)) + "\" is outside the model's sections");
      return;
  }
}

// Each round takes an optional sign, an optional number and a name: "- 3 x(1,2)" with the value 2
// adds -6. A number without a name is accepted only in the objective, as its constant.
bool ModelTextCheck::readTerms(std::string_view text) {
  size_t p = 0;
  const size_t n = text.size();
  while (why_.empty()) {
    while (p < n && isSpace(text[p])) ++p;
    if (p == n) break;
    double sign = 1.0;
    if (text[p] == '+' || text[p] == '-') {
      sign = text[p] == '-' ? -1.0 : 1.0;
      ++p;
      while (p < n && isSpace(text[p])) ++p;
    }
    double coefficient = 1.0;
    bool number = false;
    if (p < n && (isDigit(text[p]) || text[p] == '.')) {
      const size_t used = parseNumber(text.substr(p), coefficient);
      if (used == 0) {
        fail("\"" + std::string(text.substr(p, 40)) + "\" is not a number");
        break;
      }
      p += used;
      number = true;
      while (p < n && isSpace(text[p])) ++p;
    }
    if (p < n && isLetter(text[p])) {
      // The name ends after its ')', so "x(1)+y(2)" splits correctly without spaces.
      const size_t start = p;
      while (p < n && !isSpace(text[p]) && text[p] != '+' && text[p] != '-' && text[p] != ')') ++p;
      if (p < n && text[p] == ')') ++p;
      double value = 0.0;
      if (!valueOf(text.substr(start, p - start), value)) break;
      const double term = sign * coefficient * value;
      if (section_ == Section::objective) {
        objective_ += term;
        continue;
      }
      activity_ += term;
      scale_ = std::fmax(scale_, std::fabs(term));
      // One fractional coefficient or value makes the whole row inexact until endRow() resets the
      // flag.
      exact_ =
          exact_ && coefficient == std::nearbyint(coefficient) && value == std::nearbyint(value);
      if (!rowHasTerms_) rowStart_.assign(text.data() + start, p - start);
      rowHasTerms_ = true;
    } else if (number && section_ == Section::objective) {
      objective_ += sign * coefficient;
    } else {
      fail("\"" + std::string(text.substr(p, 40)) + "\" is not a term of the model");
    }
  }
  return why_.empty();
}

bool ModelTextCheck::valueOf(std::string_view name, double& value) {
  const size_t open = name.find('(');
  bool named = open != std::string_view::npos && open > 0 && name.back() == ')';
  at_.clear();
  if (named) {
    size_t p = open + 1;
    while (named && p < name.size()) {
      int index = 0;
      // The range stops before the closing ')', so read.ptr can always be dereferenced. "x(1,12)"
      // gives 1 and 12, while "x()" and "x(1,)" fail on an empty index.
      const std::from_chars_result read =
          std::from_chars(name.data() + p, name.data() + name.size() - 1, index);
      named = read.ec == std::errc() && (*read.ptr == ',' || *read.ptr == ')');
      at_.push_back(index);
      p = static_cast<size_t>(read.ptr - name.data()) + 1;
    }
  }
  if (!named || !values_(name.substr(0, open), at_, value)) {
    fail(std::string(name) + " is not a variable of the solution");
    return false;
  }
  // This has to come before the bound test, because a NaN compares false and would pass it.
  if (!std::isfinite(value)) {
    fail(std::string(name) + " has no finite value");
    return false;
  }
  // Only the lower bound 0 is tested here, with a little slack: -5e-7 passes, -0.001 does not. The
  // upper bound of a binary is left to declare().
  if (value < -1e-6 * (1.0 + std::fabs(value))) {
    fail(std::string(name) + " = " + formatNumber(value) + " is outside its bounds");
    return false;
  }
  return true;
}

void ModelTextCheck::endRow(char sense, std::string_view rhsText) {
  double rhs = 0.0;
  if (!rowHasTerms_) {
    fail("a row has no term before its sense");
    return;
  }
  // The number must fill the whole text; the empty text is tested apart because there 0 characters
  // read equals its size.
  if (parseNumber(rhsText, rhs) != rhsText.size() || rhsText.empty()) {
    fail("the row of " + rowStart_ + " has no number after its sense");
    return;
  }
  // The scale is the largest single term, not the sum, so cancelling terms keep a fitting
  // tolerance: 1000.5 - 1000.5 against 0 allows about 0.001.
  const double scale = std::fmax(scale_, std::fabs(rhs));
  const bool exact = exact_ && rhs == std::nearbyint(rhs);
  // Integer data with integer values add up exactly below 2^53, where any violation is at
  // least 1; otherwise allow a relative error like the solver's own tolerance.
  const double tolerance = (exact && scale < 9e15) ? 0.5 : 1e-6 * (1.0 + scale);
  const bool holds = sense == 'L'   ? activity_ <= rhs + tolerance
                     : sense == 'G' ? activity_ >= rhs - tolerance
                                    : std::fabs(activity_ - rhs) <= tolerance;
  if (!holds) {
    const char* senseText = sense == 'L' ? "<=" : sense == 'G' ? ">=" : "=";
    fail("the row of " + rowStart_ + " is broken: left-hand side " + formatNumber(activity_) +
         ", needs " + senseText + " " + formatNumber(rhs));
  }
  activity_ = 0.0;
  scale_ = 0.0;
  exact_ = true;
  rowHasTerms_ = false;
}

void ModelTextCheck::declare(std::string_view names, bool binary) {
  size_t p = 0;
  while (why_.empty()) {
    while (p < names.size() && isSpace(names[p])) ++p;
    if (p == names.size()) return;
    const size_t start = p;
    while (p < names.size() && !isSpace(names[p])) ++p;
    const std::string_view name = names.substr(start, p - start);
    double value = 0.0;
    if (!valueOf(name, value)) return;
    // The bound of a binary is tested on the rounded value, so 1.000004 counts as 1 and passes.
    const double rounded = std::nearbyint(value);
    if (std::fabs(value - rounded) > kIntegralityTolerance) {
      fail(std::string(name) + " = " + formatNumber(value) + " is not an integer");
    } else if (binary && rounded > 1.0) {
      fail(std::string(name) + " = " + formatNumber(value) + " is outside its bounds");
    }
  }
}
