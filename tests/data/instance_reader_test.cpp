/*
 * These tests feed data texts to parseInstance and files to readInstanceFile, then compare the
 * values, messages and warnings that come back. The texts come from two sources: dataText lays out
 * one 6 x 6 x 3 data set in different styles, and instanceText writes instances of other sizes row
 * by row. Most refusal cases take an accepted text, spoil one spot with replaced or withLine, and
 * expect an exact message with file, line, section and row, so moving a line in a helper shifts
 * the numbers in many expectations. The refusal tables also check that the caller's instance is
 * left as it was. The fixture near the end puts such texts into a scratch folder and checks the
 * status and both output streams of the file reader.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "data/instance.h"
#include "data/instance_text.h"
#include "support/captured_output.h"
#include "support/collected_console.h"
#include "support/test_files.h"

namespace {

// Options for writing a data file text in the layouts the reader must accept.
struct Layout {
  // With `splitRows` set, the gap after the label is a line end instead, and this text stands only
  // between the values.
  std::string separator = " ";       // between the numbers of a row
  // Written between two sections only: nothing is added after the lower capacities, so the text
  // still ends with their last row.
  std::string betweenSections = "";  // extra text after a section's last row
  // Goes into the first four sections. The last three, with a single value per row, have one
  // header line and no second one.
  std::string secondHeader = "LOC\tL0\tL1\tL2\tL3\tL4\tL5";
  // Replaces the first line of the distances only. The default holds the word "Distance", which
  // the tests below use as a marker to find that section.
  std::string firstHeader = "Distance between locations";
  // Later rows count up from here, so the labels stay consecutive whatever the base.
  int labelBase = 1;       // first row label of every section
  // Each row then takes two lines, which moves the line numbers of all that follows.
  bool splitRows = false;  // break every row after its label
  // Also used for the break inside a split row, so a text has one kind of line end throughout,
  // apart from what a test puts into the header or section texts.
  std::string lineEnd = "\n";
};

// A data file whose every value is distinct, so a misplaced value shows.
std::string dataText(const Layout& layout) {
  std::string text;
  // Writes the label, one gap and the values, with no separator after the last value. Tests rely
  // on that exact shape: they search for pieces such as "\n3 22" and cut the last row by counting
  // characters from the end.
  auto row = [&](int label, std::initializer_list<long long> values) {
    text += std::to_string(label);
    text += layout.splitRows ? layout.lineEnd : layout.separator;
    bool first = true;
    for (long long v : values) {
      if (!first) text += layout.separator;
      text += std::to_string(v);
      first = false;
    }
    text += layout.lineEnd;
  };
  // An empty `line` still gives a line end, so a blank second header keeps its place in the line
  // count.
  auto header = [&](const std::string& line) { text += line + layout.lineEnd; };
  header(layout.firstHeader);
  header(layout.secondHeader);
  for (int u = 0; u < 6; ++u)
    row(layout.labelBase + u, {100 + u * 6 + 0, 100 + u * 6 + 1, 100 + u * 6 + 2, 100 + u * 6 + 3,
                               100 + u * 6 + 4, 100 + u * 6 + 5});
  text += layout.betweenSections;
  header("Machine capability");
  header(layout.secondHeader);
  // Only the first and fifth columns change from row to row: row 1 is 0 1 0 1 1 1 and row 2 is 1 1
  // 0 1 0 1. A capability must be 0 or 1, so it cannot encode its place as the other sections do.
  for (int i = 0; i < 6; ++i) row(layout.labelBase + i, {i % 2, 1, 0, 1, (i + 1) % 2, 1});
  text += layout.betweenSections;
  header("Transfer quantities");
  header(layout.secondHeader);
  // Eighteen rows are three periods of six products. Row j from 0 belongs to period j / 6 and
  // product j % 6, so 1045 = 1000 + 7 * 6 + 3 stands in row 8, period 1, product 1.
  for (int j = 0; j < 18; ++j)
    row(layout.labelBase + j, {1000 + j * 6 + 0, 1000 + j * 6 + 1, 1000 + j * 6 + 2,
                               1000 + j * 6 + 3, 1000 + j * 6 + 4, 1000 + j * 6 + 5});
  text += layout.betweenSections;
  header("Product demand per period");
  header(layout.secondHeader);
  // One row per product with a value for each of three periods: the tens give the product and the
  // units the period, so the fifth row is 41 42 43.
  for (int q = 0; q < 6; ++q) row(layout.labelBase + q, {10 * q + 1, 10 * q + 2, 10 * q + 3});
  text += layout.betweenSections;
  header("Rearrangement cost per location");
  for (int u = 0; u < 6; ++u) row(layout.labelBase + u, {50 + u});
  text += layout.betweenSections;
  header("Maximum machine capacity");
  for (int i = 0; i < 6; ++i) row(layout.labelBase + i, {80 + i});
  text += layout.betweenSections;
  header("Minimum machine capacity");
  // The last row comes out as "6 25" and a line end in the plain layout, five characters. The
  // cases that cut three or four characters off the end depend on this.
  for (int i = 0; i < 6; ++i) row(layout.labelBase + i, {20 + i});
  return text;
}

// Checks corners and inner cells of the sections against the formulas in dataText. Mixed-up rows
// and columns or a slip by one row would show: distance[2][3] is 100 + 2 * 6 + 3 = 115, while
// [3][2] would hold 120.
void expectDataValues(const Instance& in) {
  EXPECT_EQ(in.distance[0][0], 100);
  EXPECT_EQ(in.distance[2][3], 115);
  EXPECT_EQ(in.distance[5][5], 135);
  EXPECT_EQ(in.capable[1][0], 1);
  EXPECT_EQ(in.capable[1][4], 0);
  EXPECT_EQ(in.capable[2][2], 0);
  // Row 6 of the transfers is period 1, product 0.
  EXPECT_EQ(in.transfer[0][0][0], 1000);
  // Last value of period 0, from row index 5: 1000 + 5 * 6 + 5. The next value in the text, 1036,
  // must open period 1.
  EXPECT_EQ(in.transfer[0][5][5], 1035);
  EXPECT_EQ(in.transfer[1][0][0], 1036);
  EXPECT_EQ(in.transfer[2][3][4], 1000 + 15 * 6 + 4);
  EXPECT_EQ(in.transfer[2][5][5], 1107);
  // Demand rows are product first, three periods each.
  EXPECT_EQ(in.demand[0][0], 1);
  EXPECT_EQ(in.demand[4][2], 43);
  EXPECT_EQ(in.demand[5][1], 52);
  EXPECT_EQ(in.rearrangementCost[0], 50);
  EXPECT_EQ(in.rearrangementCost[5], 55);
  EXPECT_EQ(in.capacityMax[3], 83);
  EXPECT_EQ(in.capacityMin[0], 20);
  EXPECT_EQ(in.capacityMin[5], 25);
}

TEST(ParseInstance, AcceptsEveryLayoutOfTheSameNumbers) {
  struct Case {
    const char* name;
    Layout layout;
  };
  // Each entry changes one thing from the default layout, so a failure points at a single trait.
  // The count has to match the indexes filled in below.
  std::vector<Case> cases(12);
  cases[0].name = "plain";
  cases[1].name = "tabs";
  cases[1].layout.separator = "\t";
  cases[2].name = "several blanks";
  cases[2].layout.separator = "   ";
  cases[3].name = "blank lines between sections";
  cases[3].layout.betweenSections = "\n\n  \n";
  cases[4].name = "blank second header";
  // The blank line stands in for a header here, while the last but one case adds blank lines
  // before the headers. The reader has to find the first data row in both.
  cases[4].layout.secondHeader = "";
  cases[5].name = "labels of any value";
  // Labels run upwards from -40, which also shows that a label may be negative or zero and does
  // not choose the row a value is stored in.
  cases[5].layout.labelBase = -40;
  cases[6].name = "rows split over two lines";
  cases[6].layout.splitRows = true;
  cases[7].name = "CRLF line ends";
  cases[7].layout.lineEnd = "\r\n";
  cases[8].name = "header far longer than 500 characters";
  // The numbers at the tail of this 1506 character line would turn into data if the header were
  // cut at some length instead of being read up to its line end.
  cases[8].layout.firstHeader = std::string(1500, 'h') + " 7 8 9";
  cases[9].name = "header holding numbers";
  // Seven numbers look just like a label with six values, so a header cannot be told from a row by
  // its content alone.
  cases[9].layout.secondHeader = "1 2 3 4 5 6 7";
  cases[10].name = "blank lines before the first header";
  cases[10].layout.firstHeader = "\n \nDistance between locations";
  cases[11].name = "lines ended by a carriage return alone";
  // With no '\n' in the text at all, a lone carriage return has to end a header line, or the
  // header would swallow the whole file.
  cases[11].layout.lineEnd = "\r";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance in;
    std::string error;
    ASSERT_TRUE(parseInstance(dataText(c.layout), "test.txt", in, error)) << error;
    expectDataValues(in);
  }
}

// The tail holds a number beyond 32 bits, which would be refused inside a section. After the last
// section it must do no harm, because it stands in a line of words.
TEST(ParseInstance, IgnoresEverythingAfterTheLastSection) {
  Instance in;
  std::string error;
  ASSERT_TRUE(
      parseInstance(dataText({}) + "\ntrailing words x y 99999999999\n", "t.txt", in, error))
      << error;
  expectDataValues(in);
}

TEST(ParseInstance, ReadsTheBundledExample) {
  std::string text = readFile(MLAYOUT_EXAMPLE);
  Instance in;
  std::string error;
  ASSERT_TRUE(parseInstance(text, "DATA32_1.txt", in, error)) << error;
  // These figures are those of the bundled file itself, so a change to its cells needs the same
  // change here. The indexes take first, inner and last rows, such as transfer[1][0][1] from the
  // seventh transfer row.
  EXPECT_EQ(in.distance[0][5], 30);
  EXPECT_EQ(in.capable[5][5], 1);
  EXPECT_EQ(in.transfer[0][0][5], 46);
  EXPECT_EQ(in.transfer[1][0][1], 5);
  EXPECT_EQ(in.transfer[2][5][3], 36);
  EXPECT_EQ(in.demand[1][2], 70);
  EXPECT_EQ(in.rearrangementCost[2], 67);
  EXPECT_EQ(in.capacityMax[0], 104);
  EXPECT_EQ(in.capacityMin[5], 10);
}

// Replaces the first occurrence of `from` after position `after` of the text.
std::string replaced(std::string text, const std::string& after, const std::string& from,
                     const std::string& to) {
  // The search begins at the marker itself, not behind it, so a test may pass the same word as
  // `after` and `from` to put a line in front of a header.
  const size_t start = text.find(after);
  const size_t at = text.find(from, start);
  // If the marker or the piece is not found, `at` is npos and replace throws std::out_of_range. A
  // mistyped piece thus fails the test instead of quietly testing the unchanged text.
  return text.replace(at, from.size(), to);
}

TEST(ParseInstance, RejectsMalformedFilesNamingLineSectionAndRow) {
  const std::string good = dataText({});
  Layout crlf;
  crlf.lineEnd = "\r\n";
  Layout split;
  split.splitRows = true;
  struct Case {
    const char* name;
    std::string text;
    std::string message;
    // Last in the struct with a default, so that only the case about the name itself has to give
    // one.
    std::string fileName = "data.txt";
  };
  const Case cases[] = {
      {"empty file", "", "data.txt:1: distances, row 1: the file ends early"},
      {"ends inside the demands", good.substr(0, good.find("Rearrangement")),
       "data.txt:44: rearrangement costs, row 1: the file ends early"},
      {"ends in the last row", good.substr(0, good.size() - 3),
       "data.txt:65: lower capacities, row 6: the file ends early"},
      {"ends in the last row without a line end", good.substr(0, good.size() - 4),
       "data.txt:65: lower capacities, row 6: the file ends early"},
      {"letter in a capability", replaced(good, "Machine capability", "\n3 0", "\n3 x"),
       "data.txt:13: capabilities, row 3: expected a number, found 'x'"},
      {"extra value on the first distance row", replaced(good, "Distance", "\n1 100", "\n1 99 100"),
       "data.txt:3: distances, row 1: expected a label and 6 values on the line (the section's 6 "
       "rows give 6 machines), found 8 numbers"},
      {"number with a stray letter", replaced(good, "Transfer", "1045", "10a45"),
       "data.txt:26: transfers, row 8: expected a number, found '10a45'"},
      {"letter as a label", replaced(good, "Product demand", "\n2 ", "\nP2 "),
       "data.txt:40: demands, row 2: expected a number, found 'P2'"},
      {"decimal number", replaced(good, "Maximum", "82", "82.5"),
       "data.txt:55: upper capacities, row 3: expected a number, found '82.5'"},
      {"past 32 bits", replaced(good, "Distance", "107", "2147483648"),
       "data.txt:4: distances, row 2: number out of the 32-bit range: '2147483648'"},
      {"below 32 bits", replaced(good, "Rearrangement", "53", "-2147483649"),
       "data.txt:49: rearrangement costs, row 4: number out of the 32-bit range: '-2147483649'"},
      {"far past 64 bits", replaced(good, "Distance", "107", "99999999999999999999999"),
       "data.txt:4: distances, row 2: number out of the 32-bit range: '99999999999999999999999'"},
      {"lone sign", replaced(good, "Minimum", "\n3 22", "\n3 -"),
       "data.txt:62: lower capacities, row 3: expected a number, found '-'"},
      // Rows split after their label: transfer row 8 starts on line 45, its values stand on 46.
      {"letter in a split row", replaced(dataText(split), "Transfer", "1045", "10a45"),
       "data.txt:46: transfers, row 8: expected a number, found '10a45'"},
      {"letter in a file with CRLF line ends", replaced(dataText(crlf), "Transfer", "1045", "x"),
       "data.txt:26: transfers, row 8: expected a number, found 'x'"},
      {"control byte", replaced(good, "Transfer", "1045", std::string("10\x01\x7f", 4)),
       "data.txt:26: transfers, row 8: expected a number, found '10\\x01\\x7f'"},
      {"bytes that are no character", replaced(good, "Transfer", "1045", "10\xff\xc4"),
       "data.txt:26: transfers, row 8: expected a number, found '10\\xff\\xc4'"},
      {"word in Turkish", replaced(good, "Transfer", "1045", "MAK\xc4\xb0NE"),
       "data.txt:26: transfers, row 8: expected a number, found 'MAK\xc4\xb0NE'"},
      {"long word cut after 24 bytes", replaced(good, "Transfer", "1045", std::string(30, 'w')),
       "data.txt:26: transfers, row 8: expected a number, found '" + std::string(24, 'w') + "...'"},
      {"file name with a line end", "", "da\\x0ata.txt:1: distances, row 1: the file ends early",
       "da\nta.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance in = makeDesignInstance();
    // The text has 100 in this cell, the first value read, so a parser that filled the caller's
    // instance as it went would overwrite the 7 even when the error comes much later.
    in.distance[0][0] = 7;
    std::string error;
    EXPECT_FALSE(parseInstance(c.text, c.fileName, in, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(in.distance[0][0], 7) << "a rejected file must not change the instance";
  }
}

// Single values that fit may still have a sum that does not. The error names the row at which the
// running total of a period goes past 2147483647; periods are counted from 0 in the message.
TEST(ParseInstance, RejectsPeriodTotalsThatDoNotFitAnInt) {
  std::string text = dataText({});
  // Period 1 (rows 7..12): two transfers of 2^30 sum past the 32-bit range in row 9.
  text = replaced(text, "Transfer", "1044", "1073741824");
  text = replaced(text, "Transfer", "1051", "1073741824");
  Instance in;
  std::string error;
  EXPECT_FALSE(parseInstance(text, "d.txt", in, error));
  EXPECT_EQ(error,
            "d.txt:27: transfers, row 9: the total transfer of period 1 does not fit a 32-bit int");

  text = dataText({});
  text = replaced(text, "Product demand", "\n3 21 22 23", "\n3 21 22 2147483600");
  EXPECT_FALSE(parseInstance(text, "d.txt", in, error));
  EXPECT_EQ(error,
            "d.txt:42: demands, row 4: the total demand of period 2 does not fit a 32-bit int");
}

// An instance of 4 machines, 3 products and 2 periods whose values are all distinct but for the
// capabilities, written one row per line. Its lines: distances 3 to 6, capabilities 9 to 12,
// transfers 15 to 20, demands 23 to 25, rearrangement costs 27 to 30, upper capacities 32 to
// 35, lower capacities 37 to 40.
Instance sizedData() {
  Instance data = makeInstance(4, 3, 2);
  for (int u = 0; u < 4; ++u) {
    for (int v = 0; v < 4; ++v) data.distance[u][v] = 100 + u * 4 + v;
    // The values alternate, so the third capability row reads 0 1 0, which the cases below spoil
    // by an extra value or a 2.
    for (int q = 0; q < 3; ++q) data.capable[u][q] = (u + q) % 2;
    data.rearrangementCost[u] = 50 + u;
    data.capacityMax[u] = 80 + u;
    data.capacityMin[u] = 20 + u;
  }
  for (int s = 0; s < 2; ++s)
    for (int q = 0; q < 3; ++q)
      for (int r = 0; r < 3; ++r) data.transfer[s][q][r] = 1000 + s * 9 + q * 3 + r;
  // Demand is indexed product first and transfer period first, the same order as their rows in the
  // text.
  for (int q = 0; q < 3; ++q)
    for (int s = 0; s < 2; ++s) data.demand[q][s] = 10 * q + s + 1;
  return data;
}

// The text with its line `number` (from 1) replaced by `line`, or left out when `line` is
// nullptr.
std::string withLine(const std::string& text, int number, const char* line) {
  size_t start = 0;
  // Skips number - 1 line ends, so for 1 the start stays at 0. The wanted line must exist and end
  // with '\n', as the lines of instanceText do.
  for (int n = 1; n < number; ++n) start = text.find('\n', start) + 1;
  const size_t end = text.find('\n', start) + 1;
  // An empty `line` leaves a blank line and keeps the count, while nullptr closes the gap and
  // moves later lines up by one. A `line` with '\n' inside becomes two lines, which is how the
  // split row cases are made.
  return text.substr(0, start) + (line == nullptr ? "" : std::string(line) + "\n") +
         text.substr(end);
}

// A file whose first rows give other sizes is read row by row, every row on its line, to the
// same instance that was written, whatever those sizes within the limits.
TEST(ParseInstance, ReadsEverySizeRowByRow) {
  struct Case {
    int machines, products, periods;
  };
  // The first and last entries are the smallest and largest sizes allowed. 6 x 6 x 4 differs from
  // the classic file in its periods only, so the sizes cannot be guessed from the distances and
  // capabilities.
  const Case cases[] = {{2, 1, 1}, {4, 3, 2}, {6, 6, 4}, {9, 2, 5}, {40, 40, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(sizesText(c.machines, c.products, c.periods));
    Instance written = makeInstance(c.machines, c.products, c.periods);
    // One counter runs through all sections, so neighbouring values in a row differ. The
    // remainders keep capabilities at 0 or 1, the other values from being negative and the period
    // totals small.
    int value = 1;
    for (auto& row : written.distance)
      for (int32_t& d : row) d = value++ % 7;
    for (auto& row : written.capable)
      for (int32_t& capable : row) capable = value++ % 2;
    for (auto& period : written.transfer)
      for (auto& row : period)
        for (int32_t& t : row) t = value++ % 3;
    for (auto& row : written.demand)
      for (int32_t& d : row) d = value++ % 50;
    for (int i = 0; i < c.machines; ++i) {
      written.rearrangementCost[i] = value++ % 30;
      written.capacityMax[i] = 100 + i;
      // At most 9 and so below the upper capacity of at least 100; a lower capacity above the
      // upper one would bring a warning, and this test expects none.
      written.capacityMin[i] = i % 10;
    }
    Instance read;
    std::string error;
    std::vector<std::string> warnings;
    // Writing and reading back must agree, so this also fails when instanceText and parseInstance
    // disagree about the format.
    ASSERT_TRUE(parseInstance(instanceText(written), "sized.txt", read, error, warnings)) << error;
    EXPECT_TRUE(read == written);
    EXPECT_EQ(warnings, std::vector<std::string>{});
  }
}

TEST(ParseInstance, RejectsSizedFilesNamingLineSectionAndRow) {
  const std::string good = instanceText(sizedData());
  {
    Instance in;
    std::string error;
    // The unspoiled text must be accepted first; otherwise the refusals below could come from
    // something other than the one edit in each case.
    ASSERT_TRUE(parseInstance(good, "t.txt", in, error)) << error;
    EXPECT_TRUE(in == sizedData());
  }
  const std::string sizes = " (4 machines, 3 products, 2 periods)";
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"a value missing", withLine(good, 24, "2\t11"),
       "t.txt:24: demands, row 2: expected a label and 2 values on the line" + sizes +
           ", found 2 numbers"},
      {"a value too many", withLine(good, 11, "3\t0\t1\t0\t1"),
       "t.txt:11: capabilities, row 3: expected a label and 3 values on the line" + sizes +
           ", found 5 numbers"},
      {"an empty line for a row", withLine(good, 24, ""),
       "t.txt:24: demands, row 2: expected a label and 2 values" + sizes + ", found an empty line"},
      {"a word", withLine(good, 10, "2\t1\tx\t1"),
       "t.txt:10: capabilities, row 2: expected a number, found 'x'"},
      {"ends in the lower capacities", good.substr(0, good.find("\n3\t22\n") + 1),
       "t.txt:38: lower capacities, row 3: the file ends early"},
      {"no whole number of periods", withLine(good, 18, nullptr),
       "t.txt:15: transfers, row 1: the first rows give 3 products, and 5 rows of a label and 3 "
       "values follow here, not a whole number of periods of 3 rows"},
      {"a capability of 2", withLine(good, 11, "3\t0\t2\t0"),
       "t.txt:11: capabilities, row 3: expected 0 or 1, found 2"},
      {"too many periods", instanceText(makeInstance(2, 1, 25)),
       "t.txt:3: the first rows give 2 machines, 1 product, 25 periods; this program takes 2 to "
       "40 machines, 1 to 40 products and 1 to 24 periods"},
      {"one machine", instanceText(makeInstance(1, 1, 1)),
       "t.txt:3: the first rows give 1 machine, 1 product, 1 period; this program takes 2 to 40 "
       "machines, 1 to 40 products and 1 to 24 periods"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance in = sizedData();
    // The spoiled texts still have 100 in this cell, so the 7 survives only if nothing was copied
    // before the refusal.
    in.distance[0][0] = 7;
    std::string error;
    EXPECT_FALSE(parseInstance(c.text, "t.txt", in, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(in.distance[0][0], 7) << "a rejected file must not change the instance";
  }
}

// A file whose lines give other sizes than 6 x 6 x 3, or whose rows do not agree with the sizes
// of its first rows, is refused where its lines go wrong: never read as 6 x 6 x 3 from the
// numbers it starts with.
TEST(ParseInstance, RefusesFilesOfOtherSizesWhereTheirLinesGoWrong) {
  // 6 x 6 x 12: distances on lines 3 to 8, capabilities 11 to 16, transfers 19 to 90, demands
  // 93 to 98, rearrangement costs 100 to 105, upper capacities 107 to 112, lower 114 to 119.
  const std::string twelve = instanceText(makeInstance(6, 6, 12));
  // Messages name all three sizes where they are settled. The two split row cases instead name the
  // single size known so far and the place it came from.
  const std::string sizes12 = " (6 machines, 6 products, 12 periods)";
  const std::string classic = dataText({});
  const std::string limits =
      "; this program takes 2 to 40 machines, 1 to 40 products and 1 to 24 periods";
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"41 machines", instanceText(makeInstance(41, 3, 2)),
       "t.txt:3: the first rows give 41 machines, 3 products, 2 periods" + limits},
      {"one period past the limit", instanceText(makeInstance(6, 6, 25)),
       "t.txt:3: the first rows give 6 machines, 6 products, 25 periods" + limits},
      {"a word for the last value", withLine(twelve, 119, "6\tx"),
       "t.txt:119: lower capacities, row 6: expected a number, found 'x'"},
      {"a word in a transfer row", withLine(twelve, 58, "40\t0\t0\tx\t0\t0\t0"),
       "t.txt:58: transfers, row 40: expected a number, found 'x'"},
      {"a word as a transfer label", withLine(twelve, 48, "x30\t0\t0\t0\t0\t0\t0"),
       "t.txt:48: transfers, row 30: expected a number, found 'x30'"},
      {"a short transfer row", withLine(twelve, 48, "30\t0\t0\t0\t0\t0"),
       "t.txt:48: transfers, row 30: expected a label and 6 values on the line" + sizes12 +
           ", found 6 numbers"},
      {"a short transfer row at the start of a period", withLine(twelve, 55, "37\t0\t0\t0\t0\t0"),
       "t.txt:55: transfers, row 37: expected a label and 6 values on the line" + sizes12 +
           ", found 6 numbers"},
      {"a long transfer row", withLine(twelve, 48, "30\t0\t0\t0\t0\t0\t0\t0"),
       "t.txt:48: transfers, row 30: expected a label and 6 values on the line" + sizes12 +
           ", found 8 numbers"},
      {"a transfer row split over two lines", withLine(twelve, 48, "30\t0\t0\t0\n0\t0\t0"),
       "t.txt:48: transfers, row 30: expected a label and 6 values on the line (6 products, from "
       "the capabilities), found 4 numbers"},
      {"a transfer row missing", withLine(twelve, 48, nullptr),
       "t.txt:19: transfers, row 1: the first rows give 6 products, and 71 rows of a label and 6 "
       "values follow here, not a whole number of periods of 6 rows"},
      {"a short demand row", withLine(twelve, 94, "2\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0"),
       "t.txt:94: demands, row 2: expected a label and 12 values on the line" + sizes12 +
           ", found 12 numbers"},
      {"a demand row too many",
       replaced(twelve, "Rearrangement", "Rearrangement",
                "7\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\nRearrangement"),
       "t.txt:99: demands, row 7: one row more than the 6 that 6 machines, 6 products, 12 "
       "periods give"},
      {"a rearrangement row missing", withLine(twelve, 101, nullptr),
       "t.txt:105: rearrangement costs, row 6: expected a number, found 'Maximum'"},
      {"a row too many at the end", twelve + "7\t0\n",
       "t.txt:120: lower capacities, row 7: one row more than the 6 that 6 machines, 6 products, "
       "12 periods give"},
      {"a capability row too many",
       replaced(twelve, "Transfer", "Transfer", "7\t0\t0\t0\t0\t0\t0\nTransfer"),
       "t.txt:17: capabilities, row 7: one row more than the 6 machines of the distances"},
      {"a distance row too many",
       replaced(twelve, "Machine", "Machine", "7\t0\t0\t0\t0\t0\t0\nMachine"),
       "t.txt:9: distances, row 7: one row more than the 6 that its rows of 6 values give"},
      {"a long distance row", withLine(twelve, 5, "3\t0\t0\t0\t0\t0\t0\t0"),
       "t.txt:5: distances, row 3: expected a label and 6 values on the line" + sizes12 +
           ", found 8 numbers"},
      {"a distance row split over two lines", withLine(twelve, 5, "3\t0\t0\n0\t0\t0\t0"),
       "t.txt:5: distances, row 3: expected a label and 6 values on the line (6 machines, from row "
       "1), found 3 numbers"},
      {"a classic file with a distance row too many",
       replaced(classic, "Machine capability", "Machine", "7 0 0 0 0 0 0\nMachine"),
       "t.txt:9: distances, row 7: one row more than the 6 that its rows of 6 values give"},
      {"a classic file with a row too many at the end", classic + "\n7 26\n",
       "t.txt:67: lower capacities, row 7: one row more than the 6 that 6 machines, 6 products, "
       "3 periods give"},
      {"a classic file whose demand rows hold a period more",
       replaced(classic, "Product demand", "\n1 1 2 3", "\n1 1 2 3 4"),
       "t.txt:39: demands, row 1: expected a label and 3 values on the line (6 machines, 6 "
       "products, 3 periods), found 5 numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This instance is 4 x 3 x 2, unlike the texts, so the comparison below would also show a
    // refusal that had changed only the sizes.
    Instance in = sizedData();
    std::string error;
    EXPECT_FALSE(parseInstance(c.text, "t.txt", in, error));
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(in == sizedData()) << "a rejected file must not change the instance";
  }
}

// Values that have no meaning are refused with the line, section, row and value of the first
// one in the file.
TEST(ParseInstance, RejectsValuesWithoutMeaning) {
  const std::string good = dataText({});
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"capability of 2", replaced(good, "Machine capability", "\n3 0 1 0", "\n3 0 2 0"),
       "data.txt:13: capabilities, row 3: expected 0 or 1, found 2"},
      {"capability of -1",
       replaced(good, "Machine capability", "\n6 1 1 0 1 0 1", "\n6 1 1 0 1 -1 1"),
       "data.txt:16: capabilities, row 6: expected 0 or 1, found -1"},
      {"negative transfer", replaced(good, "Transfer", "1045", "-1045"),
       "data.txt:26: transfers, row 8: a transfer cannot be negative, found -1045"},
      {"negative demand", replaced(good, "Product demand", "\n5 41 42 43", "\n5 41 -42 43"),
       "data.txt:43: demands, row 5: a demand cannot be negative, found -42"},
      {"negative upper capacity", replaced(good, "Maximum", "\n2 81", "\n2 -81"),
       "data.txt:54: upper capacities, row 2: a capacity cannot be negative, found -81"},
      {"negative lower capacity", replaced(good, "Minimum", "\n6 25", "\n6 -25"),
       "data.txt:65: lower capacities, row 6: a capacity cannot be negative, found -25"},
      {"the first of two in the file",
       replaced(replaced(good, "Product demand", "\n5 41 42 43", "\n5 41 -42 43"), "Transfer",
                "1045", "-1045"),
       "data.txt:26: transfers, row 8: a transfer cannot be negative, found -1045"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance in = makeDesignInstance();
    std::string error;
    EXPECT_FALSE(parseInstance(c.text, "data.txt", in, error));
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(in == makeDesignInstance()) << "a rejected file must not change the instance";
  }
}

// What may be meant is read, with one warning line per kind for its first case.
TEST(ParseInstance, ReadsDoubtfulValuesWithOneWarningPerKind) {
  const std::string good = dataText({});
  const std::string sized = instanceText(sizedData());
  struct Case {
    const char* name;
    std::string text;
    // The complete list in its expected order, so an extra or missing warning fails too.
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"nothing doubtful", good, {}},
      {"negative distances",
       replaced(replaced(good, "Distance", "107", "-107"), "Distance", "133", "-133"),
       {"data.txt:4: distances, row 2: warning: distance -107 is negative: a flow over it lowers "
        "the cost (and 1 more)"}},
      {"negative rearrangement cost",
       replaced(good, "Rearrangement", "\n4 53", "\n4 -53"),
       {"data.txt:49: rearrangement costs, row 4: warning: rearrangement cost -53 is negative: a "
        "change of machine there lowers the cost"}},
      {"lower capacity above the upper one",
       replaced(good, "Minimum", "\n3 22", "\n3 90"),
       {"data.txt:62: lower capacities, row 3: warning: lower capacity 90 is above the upper "
        "capacity 82: machine 2 can never be in use"}},
      {"labels out of sequence",
       replaced(good, "Product demand", "\n3 21", "\n7 21"),
       {"data.txt:41: demands, row 3: warning: label 7 does not follow label 2: rows are taken in "
        "their order, whatever their labels"}},
      {"text after the last section",
       good + "\n\nnotes 1 2\n",
       {"data.txt:68: warning: text after the last section is not read"}},
      {"every kind at once, in order",
       replaced(replaced(good, "Minimum", "\n3 22", "\n3 90"), "Distance", "107", "-107") +
           "notes\n",
       {"data.txt:4: distances, row 2: warning: distance -107 is negative: a flow over it lowers "
        "the cost",
        "data.txt:62: lower capacities, row 3: warning: lower capacity 90 is above the upper "
        "capacity 82: machine 2 can never be in use",
        "data.txt:66: warning: text after the last section is not read"}},
      {"a row by row file",
       withLine(sized, 28, "2\t-51"),
       {"data.txt:28: rearrangement costs, row 2: warning: rearrangement cost -51 is negative: a "
        "change of machine there lowers the cost"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance in;
    std::string error;
    // Starts out filled to show that the parser replaces what the vector held: the case without
    // doubts expects it empty afterwards.
    std::vector<std::string> warnings = {"stale"};
    EXPECT_TRUE(parseInstance(c.text, "data.txt", in, error, warnings)) << error;
    EXPECT_EQ(warnings, c.warnings);
  }
}

// Gives each test a scratch folder of its own, made before the test body and removed after it,
// together with a helper that writes a file there and returns its path.
class ReadInstanceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchFolder("mlayout-reader").string();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes to paths
    // built on an empty folder name.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { removeScratchFolder(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    writeFile(path, text);
    return path;
  }
  std::string dir_;
};

// What readInstanceFile gave: its status and its two streams.
struct ReadOutcome {
  ReadStatus status;
  std::string out;
  std::string err;
};

// Reads with a console of the test's own: `out` is what the reader wrote on it, and nothing may
// go to standard output itself.
ReadOutcome readCaptured(const std::string& path, Instance& in) {
  // The reader gets this console as a parameter, while `captured` takes the real streams of the
  // process during the call. Text for the console and text on standard error can then be checked
  // apart.
  CollectedConsole console;
  CapturedOutput captured;
  const ReadStatus status = readInstanceFile(path, in, console);
  // Fails in whichever test made the call if the reader bypasses the console it was given.
  EXPECT_EQ(captured.out(), "");
  return ReadOutcome{status, console.text(), captured.err()};
}

TEST_F(ReadInstanceFile, FillsTheInstance) {
  Instance in;
  const ReadOutcome outcome = readCaptured(write("DATA32_1.txt", dataText({})), in);
  EXPECT_EQ(outcome.status, ReadStatus::ok);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  expectDataValues(in);
}

// A file that is read with warnings gives them on standard error, one line each.
TEST_F(ReadInstanceFile, ReadsAFileWithWarningsAndPrintsThem) {
  const std::string path =
      write("DATA32_1.txt", replaced(dataText({}), "Minimum", "\n3 22", "\n3 90") + "notes\n");
  Instance in;
  const ReadOutcome outcome = readCaptured(path, in);
  EXPECT_EQ(outcome.status, ReadStatus::ok);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, path +
                             ":62: lower capacities, row 3: warning: lower capacity 90 is above "
                             "the upper capacity 82: machine 2 can never be in use\n" +
                             path + ":66: warning: text after the last section is not read\n");
  // The doubtful value is stored as it stands, not lowered to the upper capacity.
  EXPECT_EQ(in.capacityMin[2], 90);
  EXPECT_EQ(in.distance[2][3], 115);
}

// Every refusal leaves the instance as it was and gives one line on standard error naming the
// file; only a file that cannot be opened also prints "error in reading", as it always has.
TEST_F(ReadInstanceFile, RefusalsGiveOneLineNamingTheFile) {
  const std::string good = dataText({});
  std::string exactlyTheLimit = good;
  // Pads the valid text with blanks up to the limit. This must be read without an error and
  // without a warning about text after the last section, whereas one blank more is refused for its
  // size.
  exactlyTheLimit.resize(kMaxDataFileBytes, ' ');
  const std::string onePast = exactlyTheLimit + " ";
  std::filesystem::create_directory(dir_ + "/folder");
  // The link's target is not created, so opening the link fails as a missing file does.
  std::filesystem::create_symlink(dir_ + "/gone.txt", dir_ + "/dangling");
  struct Case {
    const char* name;
    std::string path;
    ReadStatus status;
    std::string out;
    std::string err;
  };
  // The files are written while this table is built, because the paths come from calls to write. A
  // folder has to give cannotOpen, although Linux itself lets a folder be opened for reading. The
  // two devices have no end and no useful size, so the limit must be applied while reading.
  // Reading /proc/self/mem from its start fails with an input/output error after a successful
  // open, which gives malformed and nothing on the console.
  const Case cases[] = {
      {"missing file", dir_ + "/none.txt", ReadStatus::cannotOpen, "error in reading",
       dir_ + "/none.txt: cannot open the data file: No such file or directory\n"},
      {"folder in the place of the file", dir_ + "/folder", ReadStatus::cannotOpen,
       "error in reading", dir_ + "/folder: cannot open the data file: Is a directory\n"},
      {"link to nothing", dir_ + "/dangling", ReadStatus::cannotOpen, "error in reading",
       dir_ + "/dangling: cannot open the data file: No such file or directory\n"},
      {"endless zeros", "/dev/zero", ReadStatus::malformed, "",
       "/dev/zero: the data file is larger than 1048576 bytes; it is not read\n"},
      {"endless random bytes", "/dev/urandom", ReadStatus::malformed, "",
       "/dev/urandom: the data file is larger than 1048576 bytes; it is not read\n"},
      {"one byte past the limit", write("large.txt", onePast), ReadStatus::malformed, "",
       dir_ + "/large.txt: the data file is larger than 1048576 bytes; it is not read\n"},
      {"a read that fails", "/proc/self/mem", ReadStatus::malformed, "",
       "/proc/self/mem: cannot read the data file: Input/output error\n"},
      {"malformed data", write("bad.txt", "h\nh\n1 2 3\n"), ReadStatus::malformed, "",
       dir_ + "/bad.txt:3: distances, row 1: the file ends early\n"},
      {"exactly the limit", write("limit.txt", exactlyTheLimit), ReadStatus::ok, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance in = makeDesignInstance();
    in.distance[0][0] = 7;
    const ReadOutcome outcome = readCaptured(c.path, in);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    // A successful read puts the file's 100 here; after a refusal the 7 from above must still
    // stand.
    EXPECT_EQ(in.distance[0][0], c.status == ReadStatus::ok ? 100 : 7);
  }
}

// A named pipe whose writer never stops: the reader stops at the limit, and the writer sees
// the pipe closed.
TEST_F(ReadInstanceFile, PipeThatNeverEndsIsRefused) {
  const std::string pipePath = dir_ + "/DATA32_1.txt";
  ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
  // The writer's last write meets a closed pipe: an error, not the end of this process.
  const ScopedSignalDisposition noPipeSignal(SIGPIPE, SIG_IGN);
  std::thread writer([&pipePath] {
    // Opening a pipe for writing waits until a reader has opened it, so the thread and the reader
    // below meet here. The calls are written with :: since a plain write would name the fixture's
    // own method.
    const int fd = ::open(pipePath.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string chunk = dataText({});
    // Ends when write returns -1 because the reading end is closed. Until then a full pipe only
    // makes the writer wait.
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
  });
  Instance in;
  const ReadOutcome outcome = readCaptured(pipePath, in);
  // Returns only once the reader has closed its end, so a reader that kept the pipe open would
  // hang the test here. The join also keeps `pipePath`, which the thread uses by reference, alive
  // for as long as it is needed.
  writer.join();
  EXPECT_EQ(outcome.status, ReadStatus::malformed);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            pipePath + ": the data file is larger than 1048576 bytes; it is not read\n");
}

}  // namespace
