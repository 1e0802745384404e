/*
 * Turns LP text into an LpModel in a single pass over the tokens, with one token of lookahead.
 * parseLpText sets up a Parser, whose run() reads the objective first and then hands each section
 * keyword to the matching section parser. Those parsers stop on the next section keyword without
 * consuming it, so run() can dispatch on it. Names go through column(), which finds or adds the
 * column in the hash index that lpColumnIndex later searches. A fault is recorded in the
 * tokenizer, which then reports the end of the text, so loops wind down and callers must test
 * lex.failed before using a result.
 */
#include "solver/lp/lp_reader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "solver/lp/letter_case.h"
#include "solver/lp/lp_tokenizer.h"

using lp_detail::isDigit;
using lp_detail::Keyword;
using lp_detail::LpTokenizer;
using lp_detail::Tok;

namespace {

// Limits that keep every model within what the MILP solver accepts.
constexpr size_t kMaxRows = 100000000;
constexpr size_t kMaxColumns = 100000000;
// Term positions and row starts are stored as int, so this limit has to stay below 2^31 - 1.
constexpr size_t kMaxTerms = 500000000;
// Coefficients and right-hand sides beyond this are refused; bounds beyond it mean infinity.
constexpr double kLargestNumber = 1e30;

enum class Section { objective, constraints, bounds, generals, binaries };

// Mixes the name in byte by byte. The final step folds high bits into the low ones, because the
// callers keep only the low bits through their mask. Insertion and lookup must use the same
// function, or stored names are no longer found.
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

// Gives the index its first 1024 slots or doubles it. Sizes therefore stay powers of two, which
// the masks (size - 1) depend on. A slot's place depends on the size, so the old contents are
// wiped and all the names are inserted again.
void growNameIndex(LpModel& model) {
  size_t size = model.nameSlots.empty() ? 1024 : model.nameSlots.size() * 2;
  model.nameSlots.assign(size, -1);
  for (int i = 0; i < static_cast<int>(model.columnNames.size()); ++i) indexColumn(model, i);
}

// Linear probing from the hashed slot to the first free one, wrapping round through the mask. It
// does not look for an equal name, so the caller must know that the column is not indexed yet, and
// a free slot must exist or the loop would not end.
void indexColumn(LpModel& model, int index) {
  size_t mask = model.nameSlots.size() - 1;
  size_t slot = hashName(model.columnNames[index]) & mask;
  while (model.nameSlots[slot] >= 0) slot = (slot + 1) & mask;
  model.nameSlots[slot] = index;
}

// The section parsers over the tokens: each reads its section into the model up to the next
// section keyword.
struct Parser {
  LpTokenizer lex;
  // The caller's model, filled in place while parsing; after a fault it holds partial data until
  // parseLpText resets it.
  LpModel& model;
  // Decides whether column() gives out block numbers. run() sets it once, right after the
  // objective.
  bool afterObjective = false;  // the objective section has been read

  // Per column: the last row that mentions it and where its term stands in that row.
  std::vector<int> rowMark;
  // Meaningful only while rowMark of the column equals the row being read; otherwise it is left
  // over from an earlier row.
  std::vector<int> termIndex;
  std::vector<int> boundLine;  // line of the last bound statement of the column, 0 for none
  // Labels seen so far, kept to detect a label used twice; rows without a label are not entered.
  std::unordered_map<std::string, int> rowNameIndex;

  Parser(const char* text, size_t size, const char* name, LpModel& out, std::string& err)
      : lex(text, size, name, err), model(out) {}

  // The column of the current name token, added when it is new.
  int column() {
    // The view points into the text being parsed and is copied into the model only when the column
    // turns out to be new.
    std::string_view name = lex.tokText();
    size_t mask = model.nameSlots.size() - 1;
    size_t slot = hashName(name) & mask;
    // Ends at an equal name or at a free slot. Free slots exist because the index is doubled
    // before it gets more than half full.
    for (;;) {
      int index = model.nameSlots[slot];
      if (index < 0) break;
      if (model.columnNames[index] == name) {
        // First mention after the objective of a column the objective introduced. With "x + y" as
        // objective and "y + z" in the first row, y gets block number 0 and z gets 1, while x
        // keeps -1 unless it is named later.
        if (afterObjective && model.blockColumn[index] < 0) {
          model.blockColumn[index] = model.blockColumnCount++;
        }
        return index;
      }
      slot = (slot + 1) & mask;
    }
    if (model.columnNames.size() >= kMaxColumns) {
      lex.fail(lex.tokLine, "too many variables (more than 100000000)");
      return -1;
    }
    // The per-column vectors of the model and of the parser grow together here, so one index is
    // valid in all of them; a new per-column vector needs its push here too. The defaults are a
    // continuous column with bounds 0 and infinity.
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
    // Keeps the index at most half full. The 513th column gives 1026 > 1024, so the index grows to
    // 2048 slots, and the rebuild also enters the new column since its name is already in
    // columnNames. Without growth, the free slot found by the probe is still right.
    if (model.columnNames.size() * 2 > model.nameSlots.size()) {
      growNameIndex(model);
    } else {
      model.nameSlots[slot] = index;
    }
    return index;
  }

  // The message quotes the current token, so this has to be called before advancing past the
  // number.
  bool checkCoefficient(double value, int atLine) {
    if (std::fabs(value) > kLargestNumber) {
      lex.fail(atLine, "number " + lex.describe() + " is too large (at most 1e30)");
      return false;
    }
    return true;
  }

  // Adds one term to the objective or to row `row`, merging repeats. For "2 x + 3 x <= 4" the
  // first term is stored as 2 and the second raises the same entry to 5, so the row keeps one term
  // for x. Row numbers only grow, so the marks need no clearing between rows. For the objective
  // `row` is not used.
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
      lex.fail(lex.tokLine, "too many terms in the constraints (more than 500000000)");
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
      if (lex.failed || lex.tok == Tok::end) return terms;
      // A section keyword ends the expression without being consumed; the caller decides whether
      // it may stand here.
      if (lex.tok == Tok::name && lex.keyword() != Keyword::none) return terms;
      double sign = 1.0;
      const char* signText = nullptr;
      if (lex.tok == Tok::plus || lex.tok == Tok::minus) {
        sign = lex.tok == Tok::minus ? -1.0 : 1.0;
        signText = lex.tok == Tok::minus ? "'-'" : "'+'";
        lex.advance();
        // A negative coefficient is written with its own sign after the operator:
        // "+-10F(0,1)", "H(0) --5US(0)". A sign that stands against a number belongs to it.
        if ((lex.tok == Tok::plus || lex.tok == Tok::minus) &&
            (isDigit(lex.peek()) || (lex.peek() == '.' && isDigit(lex.peek(1))))) {
          if (lex.tok == Tok::minus) sign = -sign;
          lex.advance();
        }
      } else if (lex.tok == Tok::lessEqual || lex.tok == Tok::greaterEqual ||
                 lex.tok == Tok::equal) {
        return terms;
      } else if (!first) {
        // Only the first term may go without a sign, so "2 x 3 y" is refused at the 3.
        lex.fail(lex.tokLine, "expected '+' or '-' before " + lex.describe());
        return terms;
      }
      double coefficient = 1.0;
      bool hadNumber = false;
      // Remembered because the tokenizer has moved past the number, perhaps to a later line, by
      // the time a misplaced constant is reported.
      int numberLine = lex.tokLine;
      if (lex.tok == Tok::number) {
        coefficient = lex.number;
        if (!checkCoefficient(coefficient, lex.tokLine)) return terms;
        hadNumber = true;
        lex.advance();
      }
      // With a number before it the name takes that coefficient, otherwise 1. A keyword is not
      // taken as a variable, so in "x + 5" followed by a SUBJECT TO line the 5 becomes a constant.
      if (lex.tok == Tok::name && lex.keyword() == Keyword::none) {
        if (lex.followedByColon) {
          lex.fail(lex.tokLine, "label " + lex.describe() + " inside an expression");
          return terms;
        }
        int col = column();
        if (col < 0) return terms;
        addTerm(section, row, col, sign * coefficient);
        ++terms;
        lex.advance();
      } else if (hadNumber) {
        if (section != Section::objective) {
          lex.fail(numberLine,
                   "constant term on the left-hand side of a constraint (write it on the right)");
          return terms;
        }
        // Constants add up, so "x + 5 - 2" leaves 3 in the objective's constant.
        model.objectiveConstant += sign * coefficient;
      } else if (lex.tok == Tok::plus || lex.tok == Tok::minus) {
        lex.fail(lex.tokLine, "two signs in a row");
        return terms;
      } else if (signText) {
        lex.fail(lex.tokLine, std::string("expected a number or a variable name after ") +
                                  signText + ", found " + lex.describe());
        return terms;
      } else {
        lex.fail(lex.tokLine, "expected a number or a variable name, found " + lex.describe());
        return terms;
      }
      first = false;
    }
  }

  // Reads an optional label and the terms, which may be absent, leaving a zero objective. A sense
  // here means that a constraint has been reached without its section keyword, which gets a
  // message of its own.
  void parseObjective() {
    if (lex.tok == Tok::name && lex.followedByColon && lex.keyword() == Keyword::none) {
      lex.advance();  // the objective's label
      lex.advance();  // ':'
    }
    parseTerms(Section::objective, -1);
    if (lex.failed) return;
    if (lex.tok == Tok::lessEqual || lex.tok == Tok::greaterEqual || lex.tok == Tok::equal) {
      lex.fail(lex.tokLine, "unexpected " + lex.describe() +
                                " in the objective (is the SUBJECT TO line missing?)");
    }
  }

  // Reads constraints until a section keyword, the end of the text or a fault. Terms go into the
  // model while the left-hand side is read, but sense, right-hand side, name and row end follow
  // only once the constraint is complete. Until then rowSense.size() is the number of the row
  // being read.
  void parseConstraints() {
    for (;;) {
      if (lex.failed || lex.tok == Tok::end) return;
      if (lex.tok == Tok::name && lex.keyword() != Keyword::none) return;
      // Kept for faults that concern the whole constraint, whose text may run over several lines.
      int startLine = lex.tokLine;
      std::string label;
      if (lex.tok == Tok::name && lex.followedByColon) {
        // Copied before advancing, since tokStart and tokLength move on to the next token.
        label.assign(lex.tokStart, lex.tokLength);
        lex.advance();
        lex.advance();  // ':'
        if (lex.failed) return;
      }
      int row = static_cast<int>(model.rowSense.size());
      if (static_cast<size_t>(row) >= kMaxRows) {
        lex.fail(startLine, "too many constraints (more than 100000000)");
        return;
      }
      int terms = parseTerms(Section::constraints, row);
      if (lex.failed) return;
      // Set on each path that goes on; the last branch returns.
      char sense;
      if (lex.tok == Tok::lessEqual) {
        sense = 'L';
      } else if (lex.tok == Tok::greaterEqual) {
        sense = 'G';
      } else if (lex.tok == Tok::equal) {
        sense = 'E';
      } else {
        std::string where = label.empty() ? "constraint" : "constraint '" + label + "'";
        if (lex.tok == Tok::end) {
          lex.fail(lex.tokLine,
                   where + " ends at the end of the file without a sense and right-hand side");
        } else {
          lex.fail(lex.tokLine,
                   where + " has no sense and right-hand side before " + lex.describe());
        }
        return;
      }
      // Refuses rows such as "<= 5", so each stored row has at least one term, though its
      // coefficient may be 0.
      if (terms == 0) {
        lex.fail(lex.tokLine, "constraint without variables before " + lex.describe());
        return;
      }
      lex.advance();
      // One sign at most is taken here, unlike in the terms: "<= -5" is read, "<= --5" is not.
      double sign = 1.0;
      if (lex.tok == Tok::plus || lex.tok == Tok::minus) {
        sign = lex.tok == Tok::minus ? -1.0 : 1.0;
        lex.advance();
      }
      if (lex.tok != Tok::number) {
        lex.fail(lex.tokLine, "expected a number as right-hand side, found " + lex.describe());
        return;
      }
      if (!checkCoefficient(lex.number, lex.tokLine)) return;
      double value = sign * lex.number;
      lex.advance();
      // Catches "x <= 8 <= 10" here; otherwise the second sense would be reported as the start of
      // a constraint without variables.
      if (lex.tok == Tok::lessEqual || lex.tok == Tok::greaterEqual || lex.tok == Tok::equal) {
        lex.fail(lex.tokLine,
                 "second sense " + lex.describe() + " in one constraint (ranges are not read)");
        return;
      }
      if (!label.empty()) {
        // emplace leaves an existing entry alone and reports false, which marks the label as a
        // repeat. The comparison is exact, so "c1" and "C1" are different rows.
        if (!rowNameIndex.emplace(label, row).second) {
          lex.fail(startLine, "constraint name '" + lex.printable(label.data(), label.size()) +
                                  "' used twice");
          return;
        }
      }
      model.rowSense.push_back(sense);
      model.rhs.push_back(value);
      model.rowNames.push_back(std::move(label));
      // The end of this row is the start of the next, so rowStart has one entry more than there
      // are rows. Two terms in the first row turn {0} into {0, 2}.
      model.rowStart.push_back(static_cast<int>(model.termColumn.size()));
    }
  }

  // Lets the bounds parser take these words as values, so a variable named "inf" or "infinity"
  // cannot be the subject of a bound statement.
  bool isInfinityWord() const {
    return lex.tok == Tok::name && (equalsIgnoringCase(lex.tokText(), "inf") ||
                                    equalsIgnoringCase(lex.tokText(), "infinity"));
  }

  // Reads a bound value: a signed number or infinity. Returns false after a fault.
  bool boundValue(double& value) {
    double sign = 1.0;
    if (lex.tok == Tok::plus || lex.tok == Tok::minus) {
      sign = lex.tok == Tok::minus ? -1.0 : 1.0;
      lex.advance();
    }
    if (lex.tok == Tok::number) {
      value = lex.number >= kLargestNumber ? HUGE_VAL : lex.number;
    } else if (isInfinityWord()) {
      value = HUGE_VAL;
    } else {
      lex.fail(lex.tokLine, "expected a number or infinity as bound, found " + lex.describe());
      return false;
    }
    value *= sign;
    lex.advance();
    return true;
  }

  // `sense` is read with the variable on the left. An inequality replaces one bound and leaves the
  // other as it was; an equality sets both. Later statements overwrite earlier ones. Infinity is
  // refused on the side where no finite value could satisfy it.
  void applyBound(int col, Tok sense, double value, int atLine) {
    const std::string& name = model.columnNames[col];
    if (sense == Tok::lessEqual) {
      if (value == -HUGE_VAL) {
        lex.fail(atLine,
                 "upper bound of '" + lex.printable(name.data(), name.size()) + "' is -infinity");
        return;
      }
      model.upper[col] = value;
    } else if (sense == Tok::greaterEqual) {
      if (value == HUGE_VAL) {
        lex.fail(atLine,
                 "lower bound of '" + lex.printable(name.data(), name.size()) + "' is +infinity");
        return;
      }
      model.lower[col] = value;
    } else {
      if (std::isinf(value)) {
        lex.fail(atLine, "'" + lex.printable(name.data(), name.size()) + "' is fixed at infinity");
        return;
      }
      model.lower[col] = value;
      model.upper[col] = value;
    }
    // Marks the column for the check at the end of the section and gives that check a line to
    // report.
    boundLine[col] = atLine;
  }

  // Turns a sense round for a bound written value first: "3 <= x" is applied as x >= 3. Equality
  // reads the same both ways.
  static Tok flipped(Tok sense) {
    if (sense == Tok::lessEqual) return Tok::greaterEqual;
    if (sense == Tok::greaterEqual) return Tok::lessEqual;
    return sense;
  }

  static bool isSense(Tok t) {
    return t == Tok::lessEqual || t == Tok::greaterEqual || t == Tok::equal;
  }

  // Reads bound statements in either order of variable and value. A variable first named here
  // becomes a column of its own, with objective coefficient 0 and no terms. Leaving the loop by
  // break leads to the check of lower against upper bounds, which has to wait for the whole
  // section.
  void parseBounds() {
    for (;;) {
      if (lex.failed || lex.tok == Tok::end) break;
      if (lex.tok == Tok::name && lex.keyword() != Keyword::none) break;
      int startLine = lex.tokLine;
      if (lex.tok == Tok::name && !isInfinityWord()) {
        // x free | x <= v | x >= v | x = v
        if (lex.followedByColon) {
          lex.fail(lex.tokLine, "bounds have no labels: " + lex.describe());
          return;
        }
        int col = column();
        if (col < 0) return;
        lex.advance();
        // "free" counts as a word only in this position, after a variable; elsewhere it can be a
        // variable's name.
        if (lex.tok == Tok::name && equalsIgnoringCase(lex.tokText(), "free")) {
          model.lower[col] = -HUGE_VAL;
          model.upper[col] = HUGE_VAL;
          boundLine[col] = startLine;
          lex.advance();
        } else if (isSense(lex.tok)) {
          Tok sense = lex.tok;
          lex.advance();
          double value;
          if (!boundValue(value)) return;
          applyBound(col, sense, value, startLine);
        } else {
          lex.fail(lex.tokLine,
                   "expected a sense or 'free' after the variable, found " + lex.describe());
          return;
        }
      } else {
        // v <= x [<= w] | v >= x [>= w] | v = x
        double first;
        if (!boundValue(first)) return;
        if (!isSense(lex.tok)) {
          lex.fail(lex.tokLine, "expected a sense after the bound, found " + lex.describe());
          return;
        }
        Tok sense = lex.tok;
        lex.advance();
        if (lex.tok != Tok::name || lex.keyword() != Keyword::none || isInfinityWord()) {
          lex.fail(lex.tokLine, "expected a variable name, found " + lex.describe());
          return;
        }
        int col = column();
        if (col < 0) return;
        lex.advance();
        // The value stands on the left, so the sense is turned round. In "1 <= x <= 5" this sets
        // the lower bound to 1, and the second half below, already in the variable's own order,
        // sets the upper bound to 5.
        applyBound(col, flipped(sense), first, startLine);
        if (lex.failed) return;
        if (isSense(lex.tok)) {
          // Both senses must point the same way, so that one value is the lower bound and the
          // other the upper; "1 <= x >= 5" and chains of "=" are refused.
          if (lex.tok != sense || sense == Tok::equal) {
            lex.fail(lex.tokLine, "the two senses of a double bound must both be <= or both be >=");
            return;
          }
          lex.advance();
          double second;
          if (!boundValue(second)) return;
          applyBound(col, sense, second, startLine);
        }
      }
      if (lex.failed) return;
      // Stops "x <= 3 <= 4" here, before the next round could take the left-over sense for the
      // start of a statement.
      if (isSense(lex.tok)) {
        lex.fail(lex.tokLine, "unexpected " + lex.describe() + " after a complete bound");
        return;
      }
    }
    if (lex.failed) return;
    // Checked only now because a pair may cross for a while: "x <= -5" alone conflicts with the
    // default lower bound 0 and is refused, but with "x >= -10" on a later line of the section it
    // is accepted. Columns without a bound statement still have their defaults, which cannot
    // cross.
    for (size_t col = 0; col < model.columnNames.size(); ++col) {
      if (boundLine[col] != 0 && model.lower[col] > model.upper[col]) {
        const std::string& name = model.columnNames[col];
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%.17g is above its upper bound %.17g",
                      model.lower[col], model.upper[col]);
        lex.fail(boundLine[col],
                 "lower bound of '" + lex.printable(name.data(), name.size()) + "' " + buffer);
        return;
      }
    }
  }

  // Marks the listed variables with `kind`, adding those not yet known. The bounds are left
  // untouched, for binaries too. Names simply follow one another, over as many lines as needed,
  // until a section keyword.
  void parseIntegers(char kind) {
    for (;;) {
      if (lex.failed || lex.tok == Tok::end) return;
      if (lex.tok != Tok::name) {
        lex.fail(lex.tokLine, std::string("expected a variable name in ") +
                                  (kind == 'B' ? "BINARIES" : "GENERALS") + ", found " +
                                  lex.describe());
        return;
      }
      if (lex.keyword() != Keyword::none) return;
      int col = column();
      if (col < 0) return;
      // A variable declared binary stays binary whatever else declares it.
      if (kind == 'B' || model.kind[col] != 'B') model.kind[col] = kind;
      lex.advance();
    }
  }

  // Reads the whole text and returns true only when END was reached with nothing after it.
  bool run() {
    model = LpModel();
    // Must come before the first column(), whose mask is the index size minus 1 and would wrap
    // round with an empty index.
    growNameIndex(model);
    lex.advance();
    if (lex.failed) return false;
    Keyword first = lex.keyword();
    if (first != Keyword::minimize && first != Keyword::maximize) {
      lex.fail(lex.tokLine,
               "expected MINIMIZE or MAXIMIZE at the start of the model, found " + lex.describe());
      return false;
    }
    model.maximize = (first == Keyword::maximize);
    lex.advance();
    parseObjective();
    afterObjective = true;
    // The parser has stopped on the keyword after the objective, so the start of that token is the
    // offset of the part that models with different objectives can share. At the end of the text
    // the read position is taken instead.
    model.objectiveEnd =
        static_cast<size_t>((lex.tok == Tok::end ? lex.p : lex.tokStart) - lex.begin);
    // Used for the SUBJECT TO check alone: that section must come directly after the objective and
    // may appear once. BOUNDS, GENERALS and BINARIES may come in varying order and repeat, and
    // constraints may be left out altogether.
    Section last = Section::objective;
    for (;;) {
      // The one place where faults from the objective and from the section parsers are picked up.
      // It must precede the test for the end of the text, since a fault also sets the token to
      // end.
      if (lex.failed) return false;
      if (lex.tok == Tok::end) {
        lex.fail(lex.tokLine, "the file ends without END");
        return false;
      }
      Keyword section = lex.keyword();
      int sectionLine = lex.tokLine;
      switch (section) {
        case Keyword::subjectTo:
          if (last != Section::objective) {
            lex.fail(sectionLine, "SUBJECT TO after another section");
            return false;
          }
          last = Section::constraints;
          lex.advance();
          parseConstraints();
          break;
        case Keyword::bounds:
          last = Section::bounds;
          lex.advance();
          parseBounds();
          break;
        case Keyword::generals:
          last = Section::generals;
          lex.advance();
          parseIntegers('I');
          break;
        case Keyword::binaries:
          last = Section::binaries;
          lex.advance();
          parseIntegers('B');
          break;
        case Keyword::end:
          lex.advance();
          // Blanks and comments may follow END, any other token is a fault.
          if (!lex.failed && lex.tok != Tok::end) {
            lex.fail(lex.tokLine, "unexpected " + lex.describe() + " after END");
          }
          return !lex.failed;
        case Keyword::minimize:
        case Keyword::maximize:
          lex.fail(sectionLine,
                   std::string("second objective section ") + lex.keywordName(section));
          return false;
        case Keyword::unsupported:
          lex.fail(sectionLine, "section " + lex.describe() + " is not supported");
          return false;
        case Keyword::none:
          lex.fail(lex.tokLine, "unexpected " + lex.describe());
          return false;
      }
    }
  }
};

}  // namespace

// A null name is shown as "(text)" and a null text is read as an empty one through a pointer to a
// static byte, which then fails for want of MINIMIZE or MAXIMIZE. After a fault `out` is reset, so
// callers do not see a half-read model. `text` must stay valid during the call, because tokens
// point into it.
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

// Follows the same hash and probe sequence as Parser::column, so the two must change together. The
// comparison respects case. A model without an index, such as a default-constructed or reset one,
// gives -1.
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
