#include "solver/lp/lp_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

namespace {

// Limits that keep every model within what the MILP solver accepts.
constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxRows = 100000000;
constexpr size_t kMaxColumns = 100000000;
constexpr size_t kMaxTerms = 500000000;
// Coefficients and right-hand sides beyond this are refused; bounds beyond it mean infinity.
constexpr double kLargestNumber = 1e30;

enum class Tok { end, name, number, plus, minus, colon, lessEqual, greaterEqual, equal };

enum class Keyword {
  none,
  minimize,
  maximize,
  subjectTo,
  bounds,
  generals,
  binaries,
  end,
  unsupported
};

enum class Section { objective, constraints, bounds, generals, binaries };

// Characters that may stand in a name; a name may not begin with a digit or a period.
struct NameCharTable {
  bool inName[256] = {};
  bool startsName[256] = {};
  NameCharTable() {
    for (int c = 'a'; c <= 'z'; ++c) inName[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) inName[c] = true;
    for (int c = '0'; c <= '9'; ++c) inName[c] = true;
    for (const char* s = "!\"#$%&()/,.;?@_`'{}|~"; *s; ++s) inName[static_cast<unsigned char>(*s)] = true;
    for (int c = 0; c < 256; ++c) startsName[c] = inName[c];
    for (int c = '0'; c <= '9'; ++c) startsName[c] = false;
    startsName[static_cast<unsigned char>('.')] = false;
  }
};
const NameCharTable nameChars;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view text, const char* word) {
  size_t i = 0;
  for (; word[i]; ++i) {
    if (i >= text.size() || lower(text[i]) != word[i]) return false;
  }
  return i == text.size();
}

uint64_t hashName(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h ^ (h >> 29);
}

// Inserts column `index` (whose name is already in the model) into the name index.
void indexColumn(LpModel& model, int index);

void growNameIndex(LpModel& model) {
  size_t size = model.nameSlots.empty() ? 1024 : model.nameSlots.size() * 2;
  model.nameSlots.assign(size, -1);
  for (int i = 0; i < static_cast<int>(model.columnNames.size()); ++i) indexColumn(model, i);
}

void indexColumn(LpModel& model, int index) {
  size_t mask = model.nameSlots.size() - 1;
  size_t slot = hashName(model.columnNames[index]) & mask;
  while (model.nameSlots[slot] >= 0) slot = (slot + 1) & mask;
  model.nameSlots[slot] = index;
}

struct Parser {
  const char* begin;
  const char* p;
  const char* end;
  const char* fileName;
  int line = 1;
  LpModel& model;
  std::string& error;
  bool failed = false;

  // The current token.
  Tok tok = Tok::end;
  const char* tokStart = nullptr;
  size_t tokLength = 0;
  double number = 0.0;
  int tokLine = 1;
  bool atLineStart = true;     // the token is the first of its line
  bool followedByColon = false;  // a name followed, on its line, by ':'
  Keyword tokKeyword = Keyword::none;  // the section keyword the token starts, if any
  bool afterObjective = false;  // the objective section has been read

  // Per column: the last row that mentions it and where its term stands in that row.
  std::vector<int> rowMark;
  std::vector<int> termIndex;
  std::vector<int> boundLine;  // line of the last bound statement of the column, 0 for none
  std::unordered_map<std::string, int> rowNameIndex;

  Parser(const char* text, size_t size, const char* name, LpModel& out, std::string& err)
      : begin(text), p(text), end(text + size), fileName(name), model(out), error(err) {}

  char peek(size_t ahead = 0) const {
    return static_cast<size_t>(end - p) > ahead ? p[ahead] : '\0';
  }

  void fail(int atLine, const std::string& what) {
    if (failed) return;
    failed = true;
    error = std::string(fileName) + ":" + std::to_string(atLine) + ": " + what;
    tok = Tok::end;
  }

  // The current token as a message shows it: printable, at most 40 characters.
  std::string describe() const {
    switch (tok) {
      case Tok::end: return "the end of the file";
      case Tok::plus: return "'+'";
      case Tok::minus: return "'-'";
      case Tok::colon: return "':'";
      case Tok::lessEqual: return "'<='";
      case Tok::greaterEqual: return "'>='";
      case Tok::equal: return "'='";
      case Tok::name:
      case Tok::number: break;
    }
    return "'" + printable(tokStart, tokLength) + "'";
  }

  static std::string printable(const char* s, size_t length) {
    std::string out;
    size_t shown = length > 40 ? 40 : length;
    for (size_t i = 0; i < shown; ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c < 0x7f) {
        out += static_cast<char>(c);
      } else {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
        out += buffer;
      }
    }
    if (shown < length) out += "...";
    return out;
  }

  std::string_view tokText() const { return std::string_view(tokStart, tokLength); }

  // Reads the next token into tok; on a lexical fault fails and leaves Tok::end.
  void advance() {
    if (failed) return;
    atLineStart = (p == begin);
    for (;;) {
      if (p == end) break;
      char c = *p;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++p;
      } else if (c == '\n') {
        ++line;
        ++p;
        atLineStart = true;
      } else if (c == '\\') {
        while (p != end && *p != '\n') ++p;
      } else {
        break;
      }
    }
    tokLine = line;
    tokStart = p;
    followedByColon = false;
    tokKeyword = Keyword::none;
    if (p == end) {
      tok = Tok::end;
      tokLength = 0;
      return;
    }
    char c = *p;
    switch (c) {
      case '+': tok = Tok::plus; ++p; break;
      case '-': tok = Tok::minus; ++p; break;
      case ':': tok = Tok::colon; ++p; break;
      case '<':
        ++p;
        if (peek() == '=') ++p;
        tok = Tok::lessEqual;
        break;
      case '>':
        ++p;
        if (peek() == '=') ++p;
        tok = Tok::greaterEqual;
        break;
      case '=':
        ++p;
        if (peek() == '<') {
          ++p;
          tok = Tok::lessEqual;
        } else if (peek() == '>') {
          ++p;
          tok = Tok::greaterEqual;
        } else {
          tok = Tok::equal;
        }
        break;
      default:
        if (isDigit(c) || (c == '.' && isDigit(peek(1)))) {
          lexNumber();
          return;
        }
        if (nameChars.startsName[static_cast<unsigned char>(c)]) {
          lexName();
          return;
        }
        tokLength = 1;
        fail(line, "unexpected character '" + printable(p, 1) + "'");
        return;
    }
    tokLength = static_cast<size_t>(p - tokStart);
  }

  void lexNumber() {
    const char* start = p;
    uint64_t value = 0;
    int digits = 0;
    while (p != end && isDigit(*p)) {
      if (digits < 18) value = value * 10 + static_cast<uint64_t>(*p - '0');
      ++digits;
      ++p;
    }
    bool simple = digits <= 18;
    if (peek() == '.') {
      simple = false;
      ++p;
      while (p != end && isDigit(*p)) ++p;
    }
    if ((peek() == 'e' || peek() == 'E') &&
        (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
      simple = false;
      p += 2;
      while (p != end && isDigit(*p)) ++p;
    }
    tok = Tok::number;
    tokStart = start;
    tokLength = static_cast<size_t>(p - start);
    if (simple) {
      number = static_cast<double>(value);
      return;
    }
    auto result = std::from_chars(start, p, number);
    if (result.ec != std::errc() || result.ptr != p || !std::isfinite(number)) {
      fail(tokLine, "number " + describe() + " is out of range");
    }
  }

  void lexName() {
    const char* start = p;
    while (p != end && nameChars.inName[static_cast<unsigned char>(*p)]) ++p;
    tok = Tok::name;
    tokStart = start;
    tokLength = static_cast<size_t>(p - start);
    if (tokLength > kMaxNameLength) {
      fail(tokLine, "name " + describe() + " is longer than 255 characters");
      return;
    }
    const char* q = p;
    while (q != end && (*q == ' ' || *q == '\t')) ++q;
    followedByColon = (q != end && *q == ':');
    if (atLineStart && !followedByColon && tokLength <= 15) tokKeyword = classifyKeyword();
  }

  Keyword keyword() const { return tok == Tok::name ? tokKeyword : Keyword::none; }

  // The section keyword a name token starts. Keywords count only as the first token of a line
  // and not as a "name:" label.
  Keyword classifyKeyword() {
    std::string_view word = tokText();
    switch (lower(word[0])) {
      case 'm':
        if (equalsIgnoringCase(word, "minimize") || equalsIgnoringCase(word, "minimise") ||
            equalsIgnoringCase(word, "minimum") || equalsIgnoringCase(word, "min"))
          return Keyword::minimize;
        if (equalsIgnoringCase(word, "maximize") || equalsIgnoringCase(word, "maximise") ||
            equalsIgnoringCase(word, "maximum") || equalsIgnoringCase(word, "max"))
          return Keyword::maximize;
        return Keyword::none;
      case 's':
        if (equalsIgnoringCase(word, "st") || equalsIgnoringCase(word, "s.t.") ||
            equalsIgnoringCase(word, "st."))
          return Keyword::subjectTo;
        if (equalsIgnoringCase(word, "subject")) return secondWord("to");
        if (equalsIgnoringCase(word, "such")) return secondWord("that");
        if (equalsIgnoringCase(word, "sos") || equalsIgnoringCase(word, "semi") ||
            equalsIgnoringCase(word, "semis") || equalsIgnoringCase(word, "semi-continuous"))
          return Keyword::unsupported;
        return Keyword::none;
      case 'b':
        if (equalsIgnoringCase(word, "bounds") || equalsIgnoringCase(word, "bound"))
          return Keyword::bounds;
        if (equalsIgnoringCase(word, "binaries") || equalsIgnoringCase(word, "binary") ||
            equalsIgnoringCase(word, "bin"))
          return Keyword::binaries;
        return Keyword::none;
      case 'g':
        if (equalsIgnoringCase(word, "generals") || equalsIgnoringCase(word, "general") ||
            equalsIgnoringCase(word, "gen"))
          return Keyword::generals;
        return Keyword::none;
      case 'e':
        return equalsIgnoringCase(word, "end") ? Keyword::end : Keyword::none;
      case 'p':
        return equalsIgnoringCase(word, "pwl") ? Keyword::unsupported : Keyword::none;
      default:
        return Keyword::none;
    }
  }

  // "SUBJECT TO" and "SUCH THAT": the first word is a keyword only with its second word on
  // the same line; the second word is consumed.
  Keyword secondWord(const char* second) {
    const char* firstStart = tokStart;
    const char* q = p;
    while (q != end && (*q == ' ' || *q == '\t')) ++q;
    const char* wordStart = q;
    while (q != end && nameChars.inName[static_cast<unsigned char>(*q)]) ++q;
    if (equalsIgnoringCase(std::string_view(wordStart, static_cast<size_t>(q - wordStart)),
                           second)) {
      const char* r = q;
      while (r != end && (*r == ' ' || *r == '\t')) ++r;
      if (r == end || *r != ':') {
        p = q;
        tokLength = static_cast<size_t>(q - firstStart);
        return Keyword::subjectTo;
      }
    }
    return Keyword::none;
  }

  static const char* keywordName(Keyword keyword) {
    switch (keyword) {
      case Keyword::minimize: return "MINIMIZE";
      case Keyword::maximize: return "MAXIMIZE";
      case Keyword::subjectTo: return "SUBJECT TO";
      case Keyword::bounds: return "BOUNDS";
      case Keyword::generals: return "GENERALS";
      case Keyword::binaries: return "BINARIES";
      case Keyword::end: return "END";
      case Keyword::none:
      case Keyword::unsupported: break;
    }
    return "";
  }

  // The column of the current name token, added when it is new.
  int column() {
    std::string_view name = tokText();
    size_t mask = model.nameSlots.size() - 1;
    size_t slot = hashName(name) & mask;
    for (;;) {
      int index = model.nameSlots[slot];
      if (index < 0) break;
      if (model.columnNames[index] == name) {
        if (afterObjective && model.blockColumn[index] < 0) {
          model.blockColumn[index] = model.blockColumnCount++;
        }
        return index;
      }
      slot = (slot + 1) & mask;
    }
    if (model.columnNames.size() >= kMaxColumns) {
      fail(tokLine, "too many variables (more than 100000000)");
      return -1;
    }
    int index = static_cast<int>(model.columnNames.size());
    model.columnNames.emplace_back(name);
    model.objective.push_back(0.0);
    model.lower.push_back(0.0);
    model.upper.push_back(HUGE_VAL);
    model.kind.push_back('C');
    model.blockColumn.push_back(afterObjective ? model.blockColumnCount++ : -1);
    rowMark.push_back(-1);
    termIndex.push_back(0);
    boundLine.push_back(0);
    if (model.columnNames.size() * 2 > model.nameSlots.size()) {
      growNameIndex(model);
    } else {
      model.nameSlots[slot] = index;
    }
    return index;
  }

  bool checkCoefficient(double value, int atLine) {
    if (std::fabs(value) > kLargestNumber) {
      fail(atLine, "number " + describe() + " is too large (at most 1e30)");
      return false;
    }
    return true;
  }

  void addTerm(Section section, int row, int col, double value) {
    if (section == Section::objective) {
      model.objective[col] += value;
      return;
    }
    if (rowMark[col] == row) {
      model.termValue[termIndex[col]] += value;
      return;
    }
    if (model.termColumn.size() >= kMaxTerms) {
      fail(tokLine, "too many terms in the constraints (more than 500000000)");
      return;
    }
    rowMark[col] = row;
    termIndex[col] = static_cast<int>(model.termColumn.size());
    model.termColumn.push_back(col);
    model.termValue.push_back(value);
  }

  // Reads the terms of the objective or of one constraint's left-hand side, up to the first
  // token that is not part of them. Returns the number of terms read.
  int parseTerms(Section section, int row) {
    int terms = 0;
    bool first = true;
    for (;;) {
      if (failed || tok == Tok::end) return terms;
      if (tok == Tok::name && keyword() != Keyword::none) return terms;
      double sign = 1.0;
      const char* signText = nullptr;
      if (tok == Tok::plus || tok == Tok::minus) {
        sign = tok == Tok::minus ? -1.0 : 1.0;
        signText = tok == Tok::minus ? "'-'" : "'+'";
        advance();
        // A negative coefficient is written with its own sign after the operator:
        // "+-10F(0,1)", "H(0) --5US(0)". A sign that stands against a number belongs to it.
        if ((tok == Tok::plus || tok == Tok::minus) &&
            (isDigit(peek()) || (peek() == '.' && isDigit(peek(1))))) {
          if (tok == Tok::minus) sign = -sign;
          advance();
        }
      } else if (tok == Tok::lessEqual || tok == Tok::greaterEqual || tok == Tok::equal) {
        return terms;
      } else if (!first) {
        fail(tokLine, "expected '+' or '-' before " + describe());
        return terms;
      }
      double coefficient = 1.0;
      bool hadNumber = false;
      int numberLine = tokLine;
      if (tok == Tok::number) {
        coefficient = number;
        if (!checkCoefficient(coefficient, tokLine)) return terms;
        hadNumber = true;
        advance();
      }
      if (tok == Tok::name && keyword() == Keyword::none) {
        if (followedByColon) {
          fail(tokLine, "label " + describe() + " inside an expression");
          return terms;
        }
        int col = column();
        if (col < 0) return terms;
        addTerm(section, row, col, sign * coefficient);
        ++terms;
        advance();
      } else if (hadNumber) {
        if (section != Section::objective) {
          fail(numberLine,
               "constant term on the left-hand side of a constraint (write it on the right)");
          return terms;
        }
        model.objectiveConstant += sign * coefficient;
      } else if (tok == Tok::plus || tok == Tok::minus) {
        fail(tokLine, "two signs in a row");
        return terms;
      } else if (signText) {
        fail(tokLine, std::string("expected a number or a variable name after ") + signText +
                          ", found " + describe());
        return terms;
      } else {
        fail(tokLine, "expected a number or a variable name, found " + describe());
        return terms;
      }
      first = false;
    }
  }

  void parseObjective() {
    if (tok == Tok::name && followedByColon && keyword() == Keyword::none) {
      advance();  // the objective's label
      advance();  // ':'
    }
    parseTerms(Section::objective, -1);
    if (failed) return;
    if (tok == Tok::lessEqual || tok == Tok::greaterEqual || tok == Tok::equal) {
      fail(tokLine, "unexpected " + describe() +
                        " in the objective (is the SUBJECT TO line missing?)");
    }
  }

  void parseConstraints() {
    for (;;) {
      if (failed || tok == Tok::end) return;
      if (tok == Tok::name && keyword() != Keyword::none) return;
      int startLine = tokLine;
      std::string label;
      if (tok == Tok::name && followedByColon) {
        label.assign(tokStart, tokLength);
        advance();
        advance();  // ':'
        if (failed) return;
      }
      int row = static_cast<int>(model.rowSense.size());
      if (static_cast<size_t>(row) >= kMaxRows) {
        fail(startLine, "too many constraints (more than 100000000)");
        return;
      }
      int terms = parseTerms(Section::constraints, row);
      if (failed) return;
      char sense;
      if (tok == Tok::lessEqual) {
        sense = 'L';
      } else if (tok == Tok::greaterEqual) {
        sense = 'G';
      } else if (tok == Tok::equal) {
        sense = 'E';
      } else {
        std::string where = label.empty() ? "constraint" : "constraint '" + label + "'";
        if (tok == Tok::end) {
          fail(tokLine, where + " ends at the end of the file without a sense and right-hand side");
        } else {
          fail(tokLine, where + " has no sense and right-hand side before " + describe());
        }
        return;
      }
      if (terms == 0) {
        fail(tokLine, "constraint without variables before " + describe());
        return;
      }
      advance();
      double sign = 1.0;
      if (tok == Tok::plus || tok == Tok::minus) {
        sign = tok == Tok::minus ? -1.0 : 1.0;
        advance();
      }
      if (tok != Tok::number) {
        fail(tokLine, "expected a number as right-hand side, found " + describe());
        return;
      }
      if (!checkCoefficient(number, tokLine)) return;
      double value = sign * number;
      advance();
      if (tok == Tok::lessEqual || tok == Tok::greaterEqual || tok == Tok::equal) {
        fail(tokLine, "second sense " + describe() + " in one constraint (ranges are not read)");
        return;
      }
      if (!label.empty()) {
        if (!rowNameIndex.emplace(label, row).second) {
          fail(startLine, "constraint name '" + printable(label.data(), label.size()) +
                              "' used twice");
          return;
        }
      }
      model.rowSense.push_back(sense);
      model.rhs.push_back(value);
      model.rowNames.push_back(std::move(label));
      model.rowStart.push_back(static_cast<int>(model.termColumn.size()));
    }
  }

  bool isInfinityWord() const {
    return tok == Tok::name &&
           (equalsIgnoringCase(tokText(), "inf") || equalsIgnoringCase(tokText(), "infinity"));
  }

  // Reads a bound value: a signed number or infinity. Returns false after a fault.
  bool boundValue(double& value) {
    double sign = 1.0;
    if (tok == Tok::plus || tok == Tok::minus) {
      sign = tok == Tok::minus ? -1.0 : 1.0;
      advance();
    }
    if (tok == Tok::number) {
      value = number >= kLargestNumber ? HUGE_VAL : number;
    } else if (isInfinityWord()) {
      value = HUGE_VAL;
    } else {
      fail(tokLine, "expected a number or infinity as bound, found " + describe());
      return false;
    }
    value *= sign;
    advance();
    return true;
  }

  void applyBound(int col, Tok sense, double value, int atLine) {
    const std::string& name = model.columnNames[col];
    if (sense == Tok::lessEqual) {
      if (value == -HUGE_VAL) {
        fail(atLine, "upper bound of '" + printable(name.data(), name.size()) + "' is -infinity");
        return;
      }
      model.upper[col] = value;
    } else if (sense == Tok::greaterEqual) {
      if (value == HUGE_VAL) {
        fail(atLine, "lower bound of '" + printable(name.data(), name.size()) + "' is +infinity");
        return;
      }
      model.lower[col] = value;
    } else {
      if (std::isinf(value)) {
        fail(atLine, "'" + printable(name.data(), name.size()) + "' is fixed at infinity");
        return;
      }
      model.lower[col] = value;
      model.upper[col] = value;
    }
    boundLine[col] = atLine;
  }

  static Tok flipped(Tok sense) {
    if (sense == Tok::lessEqual) return Tok::greaterEqual;
    if (sense == Tok::greaterEqual) return Tok::lessEqual;
    return sense;
  }

  static bool isSense(Tok t) {
    return t == Tok::lessEqual || t == Tok::greaterEqual || t == Tok::equal;
  }

  void parseBounds() {
    for (;;) {
      if (failed || tok == Tok::end) break;
      if (tok == Tok::name && keyword() != Keyword::none) break;
      int startLine = tokLine;
      if (tok == Tok::name && !isInfinityWord()) {
        // x free | x <= v | x >= v | x = v
        if (followedByColon) {
          fail(tokLine, "bounds have no labels: " + describe());
          return;
        }
        int col = column();
        if (col < 0) return;
        advance();
        if (tok == Tok::name && equalsIgnoringCase(tokText(), "free")) {
          model.lower[col] = -HUGE_VAL;
          model.upper[col] = HUGE_VAL;
          boundLine[col] = startLine;
          advance();
        } else if (isSense(tok)) {
          Tok sense = tok;
          advance();
          double value;
          if (!boundValue(value)) return;
          applyBound(col, sense, value, startLine);
        } else {
          fail(tokLine, "expected a sense or 'free' after the variable, found " + describe());
          return;
        }
      } else {
        // v <= x [<= w] | v >= x [>= w] | v = x
        double first;
        if (!boundValue(first)) return;
        if (!isSense(tok)) {
          fail(tokLine, "expected a sense after the bound, found " + describe());
          return;
        }
        Tok sense = tok;
        advance();
        if (tok != Tok::name || keyword() != Keyword::none || isInfinityWord()) {
          fail(tokLine, "expected a variable name, found " + describe());
          return;
        }
        int col = column();
        if (col < 0) return;
        advance();
        applyBound(col, flipped(sense), first, startLine);
        if (failed) return;
        if (isSense(tok)) {
          if (tok != sense || sense == Tok::equal) {
            fail(tokLine, "the two senses of a double bound must both be <= or both be >=");
            return;
          }
          advance();
          double second;
          if (!boundValue(second)) return;
          applyBound(col, sense, second, startLine);
        }
      }
      if (failed) return;
      if (isSense(tok)) {
        fail(tokLine, "unexpected " + describe() + " after a complete bound");
        return;
      }
    }
    if (failed) return;
    for (size_t col = 0; col < model.columnNames.size(); ++col) {
      if (boundLine[col] != 0 && model.lower[col] > model.upper[col]) {
        const std::string& name = model.columnNames[col];
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%.17g is above its upper bound %.17g",
                      model.lower[col], model.upper[col]);
        fail(boundLine[col],
             "lower bound of '" + printable(name.data(), name.size()) + "' " + buffer);
        return;
      }
    }
  }

  void parseIntegers(char kind) {
    for (;;) {
      if (failed || tok == Tok::end) return;
      if (tok != Tok::name) {
        fail(tokLine, std::string("expected a variable name in ") +
                          (kind == 'B' ? "BINARIES" : "GENERALS") + ", found " + describe());
        return;
      }
      if (keyword() != Keyword::none) return;
      int col = column();
      if (col < 0) return;
      // A variable declared binary stays binary whatever else declares it.
      if (kind == 'B' || model.kind[col] != 'B') model.kind[col] = kind;
      advance();
    }
  }

  bool run() {
    model = LpModel();
    growNameIndex(model);
    advance();
    if (failed) return false;
    Keyword first = keyword();
    if (first != Keyword::minimize && first != Keyword::maximize) {
      fail(tokLine, "expected MINIMIZE or MAXIMIZE at the start of the model, found " + describe());
      return false;
    }
    model.maximize = (first == Keyword::maximize);
    advance();
    parseObjective();
    afterObjective = true;
    model.objectiveEnd = static_cast<size_t>((tok == Tok::end ? p : tokStart) - begin);
    Section last = Section::objective;
    for (;;) {
      if (failed) return false;
      if (tok == Tok::end) {
        fail(tokLine, "the file ends without END");
        return false;
      }
      Keyword section = keyword();
      int sectionLine = tokLine;
      switch (section) {
        case Keyword::subjectTo:
          if (last != Section::objective) {
            fail(sectionLine, "SUBJECT TO after another section");
            return false;
          }
          last = Section::constraints;
          advance();
          parseConstraints();
          break;
        case Keyword::bounds:
          last = Section::bounds;
          advance();
          parseBounds();
          break;
        case Keyword::generals:
          last = Section::generals;
          advance();
          parseIntegers('I');
          break;
        case Keyword::binaries:
          last = Section::binaries;
          advance();
          parseIntegers('B');
          break;
        case Keyword::end:
          advance();
          if (!failed && tok != Tok::end) {
            fail(tokLine, "unexpected " + describe() + " after END");
          }
          return !failed;
        case Keyword::minimize:
        case Keyword::maximize:
          fail(sectionLine, std::string("second objective section ") + keywordName(section));
          return false;
        case Keyword::unsupported:
          fail(sectionLine, "section " + describe() + " is not supported");
          return false;
        case Keyword::none:
          fail(tokLine, "unexpected " + describe());
          return false;
      }
    }
  }
};

}  // namespace

bool parseLpText(const char* text, size_t size, const char* fileName, LpModel& out,
                 std::string& error) {
  if (!fileName) fileName = "(text)";
  if (!text) size = 0;
  static const char empty = '\0';
  Parser parser(text ? text : &empty, size, fileName, out, error);
  bool ok = parser.run();
  if (!ok) out = LpModel();
  return ok;
}

int lpColumnIndex(const LpModel& model, std::string_view name) {
  if (model.nameSlots.empty()) return -1;
  size_t mask = model.nameSlots.size() - 1;
  size_t slot = hashName(name) & mask;
  for (;;) {
    int index = model.nameSlots[slot];
    if (index < 0) return -1;
    if (model.columnNames[index] == name) return index;
    slot = (slot + 1) & mask;
  }
}
