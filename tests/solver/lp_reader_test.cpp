/*
 * Checks the reader that turns LP text into an LpModel: columns, objective, rows stored one after
 * the other, bounds and kinds. Small texts are parsed from memory, and the model is then inspected
 * by column name or index. Columns are numbered in the order in which their names first appear,
 * which many expectations rely on. Refused texts must give a one-line message that starts with the
 * file name and line.
 */
#include "solver/lp/lp_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The fixed name t.lp is what the expected messages begin with.
bool parse(const std::string& text, LpModel& model, std::string& error) {
  return parseLpText(text.data(), text.size(), "t.lp", model, error);
}

LpModel parseOk(const std::string& text) {
  LpModel model;
  std::string error;
  // A failed parse is reported without stopping, because a function that returns a value cannot
  // use ASSERT; the test then goes on with the model as parse left it.
  EXPECT_TRUE(parse(text, model, error)) << error;
  return model;
}

// The coefficient of `column` in row `row`, 0 when the row does not hold it.
double coefficient(const LpModel& model, int row, const std::string& column) {
  int col = lpColumnIndex(model, column);
  // The terms of a row lie from rowStart[row] up to, but not including, rowStart[row + 1]. A
  // missing term and a stored zero both give 0 here, so termCount is needed to tell them apart.
  for (int t = model.rowStart[row]; t < model.rowStart[row + 1]; ++t) {
    if (model.termColumn[t] == col) return model.termValue[t];
  }
  return 0.0;
}

int termCount(const LpModel& model, int row) {
  return model.rowStart[row + 1] - model.rowStart[row];
}

TEST(LpReader, ReadsSectionsTermsAndKinds) {
  LpModel model = parseOk(
      "\\ a comment line\n"
      "Minimize\n"
      " obj: 3 x + 2y(1,2) - z \\ trailing comment\n"
      "   + 7\n"
      "Subject To\n"
      " c1: x + y(1,2)\n"
      "     + z >= 2\n"
      " -x + 4.5 z =< 10\n"
      " x - y(1,2) = 0\n"
      " 2 z => -1e1\n"
      "Bounds\n"
      " z <= 8\n"
      "Generals\n"
      " x\n"
      "Binaries\n"
      " y(1,2) w\n"
      "End\n");
  EXPECT_FALSE(model.maximize);
  EXPECT_EQ(model.objectiveConstant, 7.0);
  // The objective brings x, y(1,2) and z in that order, and w follows from the binaries.
  ASSERT_EQ(lpColumnCount(model), 4);
  EXPECT_EQ(model.columnNames[0], "x");
  EXPECT_EQ(model.columnNames[1], "y(1,2)");
  EXPECT_EQ(model.columnNames[2], "z");
  EXPECT_EQ(model.columnNames[3], "w");  // declared only in BINARIES, still a column
  EXPECT_EQ(model.objective[0], 3.0);
  EXPECT_EQ(model.objective[1], 2.0);
  EXPECT_EQ(model.objective[2], -1.0);
  EXPECT_EQ(model.objective[3], 0.0);
  ASSERT_EQ(lpRowCount(model), 4);
  EXPECT_EQ(model.rowNames[0], "c1");
  EXPECT_EQ(model.rowNames[1], "");
  // One letter for each row in order: >= is G, =< is L, = is E and => is G.
  EXPECT_EQ(std::string(model.rowSense.begin(), model.rowSense.end()), "GLEG");
  EXPECT_EQ(model.rhs[0], 2.0);
  EXPECT_EQ(model.rhs[1], 10.0);
  EXPECT_EQ(model.rhs[3], -10.0);
  EXPECT_EQ(termCount(model, 0), 3);
  EXPECT_EQ(coefficient(model, 1, "x"), -1.0);
  EXPECT_EQ(coefficient(model, 1, "z"), 4.5);
  EXPECT_EQ(coefficient(model, 2, "y(1,2)"), -1.0);
  EXPECT_EQ(model.upper[2], 8.0);
  EXPECT_EQ(model.lower[2], 0.0);
  // One letter for each column: x is integer, y(1,2) and w are binary, and z stays continuous.
  EXPECT_EQ(std::string(model.kind.begin(), model.kind.end()), "IBCB");
}

TEST(LpReader, ReadsNegativeCoefficientsWrittenAfterAnOperator) {
  // The program's models write every number with its sign, also after a '+' or '-'.
  LpModel model = parseOk(
      "MINIMIZE\n+-10F(0,1)\n+7F(1,0)\n- -2\nSUBJECT TO\n"
      "H(0) --5US(0)\n>=0\nW(0) - -3Z(0)\n+ -0.5 Z(0)\n<=0\nEND");
  // The operator and the sign of the number multiply: +-10 gives -10, and - -2 gives the constant
  // +2.
  EXPECT_EQ(model.objective[lpColumnIndex(model, "F(0,1)")], -10.0);
  EXPECT_EQ(model.objective[lpColumnIndex(model, "F(1,0)")], 7.0);
  EXPECT_EQ(model.objectiveConstant, 2.0);
  EXPECT_EQ(coefficient(model, 0, "US(0)"), 5.0);
  // The terms - -3 and + -0.5 of the same column add up to 3 - 0.5 = 2.5.
  EXPECT_EQ(coefficient(model, 1, "Z(0)"), 2.5);
  // A sign against a name, not a number, is still a fault.
  LpModel rejected;
  std::string error;
  EXPECT_FALSE(parse("MIN\nx + -y\nST\nx >= 1\nEND", rejected, error));
  EXPECT_EQ(error, "t.lp:2: two signs in a row");
}

TEST(LpReader, SumsRepeatedTermsAndKeepsZeroCoefficients) {
  LpModel model = parseOk(
      "MIN\n+10F(0,1)\n+20F(0,1)\n-5F(0,1)\n+0G\nST\n"
      "W(1) - 3Z(1) + 2W(1) - 0Q\n<=0\n"
      "+F(0,1)\n+F(0,1)\n=4\nEND");
  // Repeated names are summed into one column: 10 + 20 - 5 = 25.
  EXPECT_EQ(model.objective[lpColumnIndex(model, "F(0,1)")], 25.0);
  EXPECT_EQ(model.objective[lpColumnIndex(model, "G")], 0.0);
  ASSERT_EQ(lpRowCount(model), 2);
  // A coefficient of 0 still takes a place in the row, and its name still becomes a column.
  EXPECT_EQ(termCount(model, 0), 3);  // W once, Z, and Q with coefficient 0
  EXPECT_EQ(coefficient(model, 0, "W(1)"), 3.0);
  EXPECT_EQ(coefficient(model, 0, "Z(1)"), -3.0);
  EXPECT_EQ(termCount(model, 1), 1);
  EXPECT_EQ(coefficient(model, 1, "F(0,1)"), 2.0);
}

TEST(LpReader, ObjectiveMayBeEmptyOrOnlyAConstant) {
  LpModel empty = parseOk("MINIMIZE\nSUBJECT TO\nx >= 1\nEND");
  // x appears only in a row, so its objective coefficient is 0.
  EXPECT_EQ(empty.objective[0], 0.0);
  EXPECT_EQ(empty.objectiveConstant, 0.0);
  LpModel constant = parseOk("MAXIMIZE\n+123\n\nSUBJECT TO\nx >= 1\nEND");
  EXPECT_TRUE(constant.maximize);
  EXPECT_EQ(constant.objectiveConstant, 123.0);
  LpModel constants = parseOk("MIN\n 2 + x - 0.5 + 3 y\nST\nx + y >= 1\nEND");
  // Constants may stand anywhere between the terms and are summed: 2 - 0.5 = 1.5.
  EXPECT_EQ(constants.objectiveConstant, 1.5);
}

TEST(LpReader, CoefficientsAgainstOrApartFromTheName) {
  // An e after a number is an exponent only when digits follow: 2e1z is 20 times z.
  LpModel model = parseOk("min\n2x + 3 y + 2e1z + 1.5E-1 w - .5v + 2ex\nst\nx>=0\nend");
  EXPECT_EQ(model.objective[lpColumnIndex(model, "x")], 2.0);
  EXPECT_EQ(model.objective[lpColumnIndex(model, "y")], 3.0);
  EXPECT_EQ(model.objective[lpColumnIndex(model, "z")], 20.0);
  EXPECT_DOUBLE_EQ(model.objective[lpColumnIndex(model, "w")], 0.15);
  EXPECT_EQ(model.objective[lpColumnIndex(model, "v")], -0.5);
  EXPECT_EQ(model.objective[lpColumnIndex(model, "ex")], 2.0);  // "2ex": 2 times ex
}

TEST(LpReader, KeywordsInAnyCaseAndTheirShortForms) {
  struct Case {
    const char* text;
    bool maximize;
  };
  // Each text has exactly one row, so a section keyword taken for a name or a row would change the
  // row count or fail the parse.
  const Case cases[] = {
      {"minimize\nx\nsubject to\nx>=1\nend", false},
      {"MINIMUM\nx\nSUCH THAT\nx>=1\nEND", false},
      {"Min\nx\nS.T.\nx>=1\nBounds\nx<=3\nGeneral\nx\nBinary\ny\nEnd", false},
      {"mAxImIzE\nx\nst\nx<=1\ngen\nx\nbin\ny\nEND", true},
      {"MAXIMUM\nx\nst.\nx<=1\nGENERALS\nx\nBINARIES\ny\nEND", true},
      {"max\nx\nSubject   To\nx<=1\nbound\nx free\nend", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LpModel model = parseOk(c.text);
    EXPECT_EQ(model.maximize, c.maximize);
    EXPECT_EQ(lpRowCount(model), 1);
  }
}

TEST(LpReader, BoundForms) {
  struct Case {
    const char* bounds;
    double lower;
    double upper;
  };
  // Without a bound a column runs from 0 to infinity, and a one-sided bound changes only its own
  // side: x <= 5 keeps the lower bound 0. A number as large as 1e30 is read as infinity. Reversed
  // forms mean the same, so 7 >= x >= -3 gives -3 to 7.
  const Case cases[] = {
      {"x <= 5", 0.0, 5.0},
      {"x < 5", 0.0, 5.0},
      {"x =< 5", 0.0, 5.0},
      {"x >= -2", -2.0, HUGE_VAL},
      {"x => 2.5", 2.5, HUGE_VAL},
      {"-inf <= x", -HUGE_VAL, HUGE_VAL},
      {"x >= -Infinity", -HUGE_VAL, HUGE_VAL},
      {"x free", -HUGE_VAL, HUGE_VAL},
      {"x FREE", -HUGE_VAL, HUGE_VAL},
      {"-3 <= x <= 7", -3.0, 7.0},
      {"7 >= x >= -3", -3.0, 7.0},
      {"-inf <= x <= +inf", -HUGE_VAL, HUGE_VAL},
      {"x = 4", 4.0, 4.0},
      {"4 = x", 4.0, 4.0},
      {"5 >= x", 0.0, 5.0},
      {"x <= 1e30", 0.0, HUGE_VAL},
      {"x <= -4\n x >= -10", -10.0, -4.0},  // checked once the section is read
      {"x <= 5\n x <= 3", 0.0, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bounds);
    LpModel model = parseOk(std::string("MIN\nx\nST\nx + y >= 1\nBOUNDS\n ") + c.bounds + "\nEND");
    int x = lpColumnIndex(model, "x");
    EXPECT_EQ(model.lower[x], c.lower);
    EXPECT_EQ(model.upper[x], c.upper);
    // y has no bound in these texts and must keep the defaults, whatever is set for x.
    int y = lpColumnIndex(model, "y");
    EXPECT_EQ(model.lower[y], 0.0);
    EXPECT_EQ(model.upper[y], HUGE_VAL);
  }
}

TEST(LpReader, NamesWithPunctuationAndLabels) {
  LpModel model = parseOk(
      "MIN\nW(5,5,5,5,2) + a.b_c!\"#$%&/;?@`'{}|~\nST\n"
      "row(1): W(5,5,5,5,2) >= 1\n"
      "end: a.b_c!\"#$%&/;?@`'{}|~ >= 1\n"
      "END");
  EXPECT_EQ(lpColumnIndex(model, "W(5,5,5,5,2)"), 0);
  EXPECT_EQ(lpColumnIndex(model, "a.b_c!\"#$%&/;?@`'{}|~"), 1);
  // The name differs from an existing one only in its last digit, and an unknown name gives -1.
  EXPECT_EQ(lpColumnIndex(model, "W(5,5,5,5,1)"), -1);
  ASSERT_EQ(lpRowCount(model), 2);
  EXPECT_EQ(model.rowNames[0], "row(1)");
  EXPECT_EQ(model.rowNames[1], "end");  // a label, not the END keyword
}

TEST(LpReader, WindowsLineEndsAndMissingFinalNewline) {
  // The carriage returns must not become part of a name or keyword, and END has no line end after
  // it.
  LpModel model = parseOk("MINIMIZE\r\n+2x\r\nSUBJECT TO\r\nx\r\n>=1\r\nGENERALS\r\nx\r\nEND");
  EXPECT_EQ(model.objective[0], 2.0);
  EXPECT_EQ(model.kind[0], 'I');
}

TEST(LpReader, ColumnIndexHoldsManyNames) {
  std::string text = "MIN\n";
  for (int i = 0; i < 5000; ++i)
    text += "+" + std::to_string(i % 7) + "v(" + std::to_string(i) + ")\n";
  // v(0) is already a column, although its objective coefficient is 0, so the count stays at 5000.
  text += "ST\nv(0) >= 0\nEND";
  LpModel model = parseOk(text);
  ASSERT_EQ(lpColumnCount(model), 5000);
  // The step of 499 samples 0, 499 and so on up to 4990. For 499 the expected coefficient is 499 %
  // 7 = 2.
  for (int i = 0; i < 5000; i += 499) {
    EXPECT_EQ(lpColumnIndex(model, "v(" + std::to_string(i) + ")"), i);
    EXPECT_EQ(model.objective[i], i % 7);
  }
  EXPECT_EQ(lpColumnIndex(model, "v(5000)"), -1);
  EXPECT_EQ(lpColumnIndex(model, ""), -1);
}

TEST(LpReader, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    int line;
    const char* words;  // part of the message
  };
  const Case cases[] = {
      {"", 1, "MINIMIZE or MAXIMIZE"},
      {"\\ only a comment\n", 2, "MINIMIZE or MAXIMIZE"},
      {"x + y\nST\nx>=1\nEND", 1, "MINIMIZE or MAXIMIZE"},
      {"MIN\nx\nST\nx >= 1\n", 5, "without END"},
      {"MIN\nx\nST\nx >= 1\nEND\nx", 6, "after END"},
      {"MIN\nx y\nST\nx>=1\nEND", 2, "'+' or '-'"},
      {"MIN\nx\nST\nx + y\n<= 1 2\nEND", 5, "constant term"},
      {"MIN\nx\nST\nx + 3 <= 5\nEND", 4, "constant term"},
      {"MIN\nx\nST\nx +\n+ y <= 1\nEND", 5, "two signs"},
      {"MIN\nx\nST\nx + y <= z\nEND", 4, "right-hand side"},
      {"MIN\nx\nST\nx + y <= inf\nEND", 4, "right-hand side"},
      {"MIN\nx\nST\nx + y\nEND", 5, "no sense"},
      {"MIN\nx\nST\nx + y", 4, "end of the file"},
      {"MIN\nx\nST\n<= 4\nEND", 4, "without variables"},
      {"MIN\nx\nST\n1 <= x <= 4\nEND", 4, "constant term"},
      {"MIN\nx\nST\nx >= 1 <= 4\nEND", 4, "second sense"},
      {"MIN\nx\nST\nx >< 4\nEND", 4, "right-hand side"},
      {"MIN\nx\nST\nx == 4\nEND", 4, "right-hand side"},
      {"MIN\nx\nST\nx >= 4\nc: x <= 5\nc: x <= 6\nEND", 6, "used twice"},
      {"MIN\nx\nST\nx + y:z >= 1\nEND", 4, "label"},
      {"MIN\nx\nST\nx * 2 >= 1\nEND", 4, "unexpected character '*'"},
      {"MIN\nx\nST\nx [ 2 >= 1\nEND", 4, "'['"},
      {"MIN\nx\nST\nx >= 1\n\x01\nEND", 5, "\\x01"},
      {"MIN\nx >= 1\nEND", 2, "SUBJECT TO line missing"},
      {"MIN\nx\nST\nx >= 1e999\nEND", 4, "out of range"},
      {"MIN\nx\nST\n1e31 x >= 1\nEND", 4, "too large"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\nx <= -inf\nEND", 6, "-infinity"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\nx >= inf\nEND", 6, "+infinity"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\nx = -inf\nEND", 6, "fixed at infinity"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\nx <= -1\nEND", 6, "above its upper bound"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\nx >= 1\n\nx <= 0.5\nEND", 8, "above its upper bound"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\n0 <= x >= 1\nEND", 6, "double bound"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\n1 = x = 1\nEND", 6, "double bound"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\nx 4\nEND", 6, "sense or 'free'"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\nx <= y\nEND", 6, "bound"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\n3 <= 4\nEND", 6, "variable name"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\nx <= 1 <= 2\nEND", 6, "after a complete bound"},
      {"MIN\nx\nST\nx >= 1\nGENERALS\nx\n3\nEND", 7, "GENERALS"},
      {"MIN\nx\nST\nx >= 1\nBINARIES\n+x\nEND", 6, "BINARIES"},
      {"MIN\nx\nST\nx >= 1\nBOUNDS\nx <= 1\nST\nx <= 3\nEND", 7, "SUBJECT TO after"},
      {"MIN\nx\nST\nx >= 1\nMAX\nx\nEND", 5, "second objective"},
      {"MIN\nx\nST\nx >= 1\nSOS\ns1: x:1\nEND", 5, "not supported"},
      {"MIN\nx\nST\nx >= 1\nSEMI-CONTINUOUS\nx\nEND", 5, "not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LpModel model;
    std::string error;
    ASSERT_FALSE(parse(c.text, model, error));
    std::string prefix = "t.lp:" + std::to_string(c.line) + ": ";
    // The prefix must stand at the very start of the message.
    EXPECT_EQ(error.compare(0, prefix.size(), prefix), 0) << error;
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(lpColumnCount(model), 0);  // nothing half-read is left behind
  }
}

TEST(LpReader, OverlongNameAndNumberInMessagesAreCut) {
  // 300 characters exceed the limit of 255. The message must stay below 120 characters, so it
  // cannot repeat the whole name.
  std::string name(300, 'a');
  LpModel model;
  std::string error;
  ASSERT_FALSE(parse("MIN\n" + name + "\nST\nx>=1\nEND", model, error));
  EXPECT_NE(error.find("longer than 255"), std::string::npos) << error;
  EXPECT_LT(error.size(), 120u);
  // A name of exactly 255 characters is still accepted, and the same model and error can be used
  // again after a refusal.
  std::string name255(255, 'b');
  EXPECT_TRUE(parse("MIN\n" + name255 + "\nST\nx>=1\nEND", model, error)) << error;
}

// A file cut short anywhere (say, a disk that filled up while it was written) is refused.
TEST(LpReader, EveryTruncationIsRefused) {
  // There is no line end after END on purpose: each shorter piece then lacks at least the last
  // letter of END. With a final newline, cutting only that would leave a complete text, and the
  // loop would fail.
  const std::string text =
      "MINIMIZE\n+10F(0,1)\n+2\n\nSUBJECT TO\nc1: W(0,1) - 5Z(0,1)\n<=0\n+F(0,1)\n-W(0,1)\n=0\n"
      "BOUNDS\n-1 <= F(0,1) <= 9\nBINARIES\nZ(0,1)\nGENERALS\nF(0,1)\nW(0,1)\nEND";
  LpModel model;
  std::string error;
  ASSERT_TRUE(parse(text, model, error)) << error;
  // Starts with the empty text, and reuses the model that the successful parse above has filled.
  for (size_t length = 0; length < text.size(); ++length) {
    SCOPED_TRACE(length);
    std::string cut = text.substr(0, length);
    EXPECT_FALSE(parseLpText(cut.data(), cut.size(), "t.lp", model, error));
    EXPECT_EQ(error.compare(0, 5, "t.lp:"), 0) << error;
  }
}

// Reading stops at the given size: bytes beyond it are never looked at.
TEST(LpReader, ReadsOnlyTheGivenBytes) {
  const std::string text = "MIN\nx\nST\nx >= 1\nEND";
  // Text after END is a fault, so this parses only if the reader keeps to the size it is given.
  std::string padded = text + "\nx + garbage";
  LpModel model;
  std::string error;
  EXPECT_TRUE(parseLpText(padded.data(), text.size(), "t.lp", model, error)) << error;
  // Null data is refused even with a size of 10, and a null file name appears as (text) in the
  // message.
  EXPECT_FALSE(parseLpText(nullptr, 10, nullptr, model, error));
  EXPECT_EQ(error.compare(0, 9, "(text):1:"), 0) << error;
}

// Models that share their text after the objective share their rows, bounds and kinds: the
// reader says where that text begins and numbers the columns named in it in their order there.
TEST(LpReader, MarksWhereTheObjectiveEndsAndTheColumnsNamedAfterIt) {
  const std::string text =
      "MINIMIZE\n obj: 2x + 3y\n\\ a comment\nSUBJECT TO\n y + z >= 1\nBOUNDS\n w <= 4\nEND";
  LpModel model = parseOk(text);
  // The offset points at the keyword itself, past the comment line that follows the objective.
  EXPECT_EQ(text.substr(model.objectiveEnd, 10), "SUBJECT TO");
  ASSERT_EQ(lpColumnCount(model), 4);  // x, y, z, w
  // x occurs only in the objective and gets -1, while y, z and w are numbered 0, 1 and 2 in the
  // order in which the later text names them.
  EXPECT_EQ(model.blockColumn, (std::vector<int>{-1, 0, 1, 2}));
  EXPECT_EQ(model.blockColumnCount, 3);
  LpModel only = parseOk("MIN\n5\nEND");
  // MIN and its newline take 4 bytes, 5 and its newline take 2, so END begins at offset 6. No
  // column is named after it.
  EXPECT_EQ(only.objectiveEnd, 6u);
  EXPECT_EQ(only.blockColumnCount, 0);
}

}  // namespace
