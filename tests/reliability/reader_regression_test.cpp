#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "data/instance.h"

// Data file layouts that once were refused although every number is where the format puts it.

namespace {

std::string smallData() {
  std::ifstream in(std::string(MLAYOUT_FIXTURES) + "/run_small/DATA32_1.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text with `insert` put right after the first line end that follows `after`.
std::string insertedAfterLine(std::string text, const std::string& after,
                              const std::string& insert) {
  const size_t line = text.find('\n', text.find(after));
  return text.insert(line + 1, insert);
}

// A number is read after any white space, so the white space that a header line leaves before
// the first row of its section (an indented row, a blank line) changes nothing.
TEST(InstanceReaderRegression, WhiteSpaceBeforeTheFirstRowOfASectionIsSkipped) {
  const std::string plain = smallData();
  Instance expected;
  std::string error;
  ASSERT_TRUE(parseInstance(plain, "DATA32_1.txt", expected, error)) << error;
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"first distance row indented by a blank", insertedAfterLine(plain, "LOC", " ")},
      {"first transfer row indented by a tab", insertedAfterLine(plain, "ROW", "\t")},
      {"blank line after the rearrangement cost header",
       insertedAfterLine(plain, "Rearrangement cost", "\n")},
      {"blank lines after the lower capacity header",
       insertedAfterLine(plain, "Minimum machine capacity", "\n \n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance read;
    error.clear();
    EXPECT_TRUE(parseInstance(c.text, "DATA32_1.txt", read, error)) << error;
    EXPECT_TRUE(read == expected);
  }
}

}  // namespace
