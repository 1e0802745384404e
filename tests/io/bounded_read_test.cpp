/*
 * Table-driven checks of two io helpers: reading a file up to a byte limit, and turning bytes into
 * text that can be shown. The first test builds its files, folder and link in a scratch folder and
 * removes it at the end, while the second works on strings alone. Both compare the whole result of
 * a call, so a right status with wrong text fails too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/io.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

TEST(ReadFileBounded, ReadsUpToTheLimitAndTellsEachFailureApart) {
  const fs::path dir = makeScratchFolder("mlayout-bounded-read");
  ASSERT_FALSE(dir.empty());
  writeFile(dir / "empty", "");
  writeFile(dir / "limit", "0123456789abcdef");
  // Seventeen bytes against the limit of 16 used below; the file before it has exactly 16, so the
  // pair pins the edge between ok and tooLarge.
  writeFile(dir / "past", "0123456789abcdefg");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "limit", dir / "link");
  struct Case {
    const char* name;
    fs::path path;
    FileReadStatus status;
    std::string bytes;
    std::string why;
  };
  // Both devices report a size of 0, so only reading tells the empty one from the endless one.
  // /proc/self/mem opens normally, but a read at address 0 fails.
  const Case cases[] = {
      {"empty file", dir / "empty", FileReadStatus::ok, "", ""},
      {"exactly the limit", dir / "limit", FileReadStatus::ok, "0123456789abcdef", ""},
      {"link to a file", dir / "link", FileReadStatus::ok, "0123456789abcdef", ""},
      {"empty device", "/dev/null", FileReadStatus::ok, "", ""},
      {"one byte past the limit", dir / "past", FileReadStatus::tooLarge, "",
       "larger than 16 bytes"},
      {"endless device", "/dev/zero", FileReadStatus::tooLarge, "", "larger than 16 bytes"},
      {"missing file", dir / "none", FileReadStatus::missing, "", "No such file or directory"},
      {"folder", dir / "folder", FileReadStatus::folder, "", "Is a directory"},
      {"read that fails", "/proc/self/mem", FileReadStatus::readFailed, "", "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Old text in both outputs shows that a failure empties bytes and a success empties why.
    std::string bytes = "earlier bytes", why = "earlier reason";
    EXPECT_EQ(readFileBounded(c.path.string(), 16, bytes, why), c.status);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(why, c.why);
  }
  removeScratchFolder(dir);
}

TEST(PrintableText, EscapesEveryByteThatIsNoPrintableCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // The length 7 keeps the NUL byte, at which a bare literal would end.
  const Case cases[] = {
      {"printable ASCII", "MACH 1 'x' ~", "MACH 1 'x' ~"},
      {"controls and line ends", std::string("a\x01\t\n\r\0b", 7), "a\\x01\\x09\\x0a\\x0d\\x00b"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"Turkish letters", "MAK\xc4\xb0NE \xc3\xa7", "MAK\xc4\xb0NE \xc3\xa7"},
      {"four-byte character", "\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},
      {"stray bytes", "\xff\xfe", "\\xff\\xfe"},
      {"sequence cut short", "a\xc4", "a\\xc4"},
      {"sequence broken by a letter", "\xe2\x82x", "\\xe2\\x82x"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"C1 control character", "\xc2\x85", "\\xc2\\x85"},
      {"UTF-16 surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past the last character", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printableText(c.text), c.shown);
  }
}

}  // namespace
