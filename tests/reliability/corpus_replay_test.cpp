/*
 * Replays stored input files through the reader checks and then tests those checks on damaged
 * data. A check that returns text reports a fault by a non-empty string, so "" means the input
 * passed. The replay tests list a reader's folder, load each file as raw bytes and pass pointer
 * and length on; the last two tests break a model, an instance or a message on purpose and expect
 * the fault to be seen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader_checks.h"

// Every input kept in fuzz/corpus, the seeds and the inputs that once broke a reader, through
// the same checks the fuzz targets make.

namespace {

namespace fs = std::filesystem;

// Sorted because directory iteration has no fixed order; failures then appear in the same order on
// each run.
std::vector<fs::path> corpusFiles(const char* reader) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(MLAYOUT_FUZZ_CORPUS) / reader))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Binary mode keeps the bytes as stored, with no line-end translation.
std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pointer borrows from the string, which must outlive the check that uses it.
const uint8_t* data(const std::string& bytes) {
  return reinterpret_cast<const uint8_t*>(bytes.data());
}

TEST(CorpusReplay, InstanceReaderInputsKeepTheReadersProperties) {
  const std::vector<fs::path> files = corpusFiles("instance_reader");
  // Without this, an empty folder would let the test pass with nothing checked.
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = bytesOf(file);
    EXPECT_EQ(reader_checks::checkInstanceText(data(bytes), bytes.size()), "");
  }
}

TEST(CorpusReplay, LpReaderInputsKeepTheReadersAndTheSolversProperties) {
  const std::vector<fs::path> files = corpusFiles("lp_reader");
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = bytesOf(file);
    EXPECT_EQ(reader_checks::checkLpSolve(data(bytes), bytes.size()), "");
  }
}

// The checks themselves catch what they are for: a reader fault shows as a broken property.
TEST(CorpusReplay, ChecksNameABrokenRoundTrip) {
  LpModel model;
  const std::string text = "MINIMIZE\n 2 x + 3 y\nSUBJECT TO\n c: x + y >= 1\nGENERALS\n x\nEND\n";
  ASSERT_EQ(reader_checks::checkLpText(data(text), text.size(), model), "");
  LpModel changed = model;
  // No coefficient in the text is 4, so this is a real change whichever term it lands on.
  changed.termValue[1] = 4.0;
  EXPECT_FALSE(reader_checks::sameModel(model, changed));
  const std::string written = reader_checks::lpText(model);
  LpModel again;
  std::string error;
  ASSERT_TRUE(parseLpText(written.data(), written.size(), "again.lp", again, error)) << error;
  EXPECT_TRUE(reader_checks::sameModel(model, again));
  // Starts again from the intact model, so that only the altered row start can cause the fault.
  changed = model;
  changed.rowStart.back() = 1;
  EXPECT_NE(reader_checks::checkLpShape(changed), "");
}

TEST(CorpusReplay, ChecksNameABrokenInstanceOrMessage) {
  EXPECT_TRUE(reader_checks::hasInstanceShape(makeDesignInstance()));
  EXPECT_TRUE(reader_checks::hasInstanceShape(makeInstance(40, 1, 24)));
  Instance shortRow = makeInstance(4, 3, 2);
  // Shortens one row only; the outer sizes still agree, so the check has to look at every row to
  // notice.
  shortRow.transfer[1][2].pop_back();
  EXPECT_FALSE(reader_checks::hasInstanceShape(shortRow));
  EXPECT_FALSE(reader_checks::hasInstanceShape(makeInstance(41, 1, 1)));

  const std::string text = "a\nb\n";
  EXPECT_EQ(reader_checks::lineMessageFault("fuzz.txt:3: what", text, "m"), "");
  EXPECT_NE(reader_checks::lineMessageFault("fuzz.txt:4: what", text, "m"), "");
  EXPECT_NE(reader_checks::lineMessageFault("fuzz.txt: what", text, "m"), "");
  EXPECT_NE(reader_checks::lineMessageFault("fuzz.txt:1: what\nmore", text, "m"), "");
  EXPECT_NE(reader_checks::lineMessageFault("fuzz.txt:1: \x01", text, "m"), "");
}

}  // namespace
