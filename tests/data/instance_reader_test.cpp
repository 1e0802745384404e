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
#include "support/test_files.h"

namespace {

// Options for writing a data file text in the layouts the reader must accept.
struct Layout {
  std::string separator = " ";        // between the numbers of a row
  std::string betweenSections = "";   // extra text after a section's last row
  std::string secondHeader = "LOC\tL0\tL1\tL2\tL3\tL4\tL5";
  std::string firstHeader = "Distance between locations";
  int labelBase = 1;                  // first row label of every section
  bool splitRows = false;             // break every row after its label
  std::string lineEnd = "\n";
};

// A data file whose every value is distinct, so a misplaced value shows.
std::string dataText(const Layout& layout) {
  std::string text;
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
  auto header = [&](const std::string& line) { text += line + layout.lineEnd; };
  header(layout.firstHeader);
  header(layout.secondHeader);
  for (int u = 0; u < 6; ++u)
    row(layout.labelBase + u, {100 + u * 6 + 0, 100 + u * 6 + 1, 100 + u * 6 + 2,
                               100 + u * 6 + 3, 100 + u * 6 + 4, 100 + u * 6 + 5});
  text += layout.betweenSections;
  header("Machine capability");
  header(layout.secondHeader);
  for (int i = 0; i < 6; ++i) row(layout.labelBase + i, {i % 2, 1, 0, 1, (i + 1) % 2, 1});
  text += layout.betweenSections;
  header("Transfer quantities");
  header(layout.secondHeader);
  for (int j = 0; j < 18; ++j)
    row(layout.labelBase + j, {1000 + j * 6 + 0, 1000 + j * 6 + 1, 1000 + j * 6 + 2,
                               1000 + j * 6 + 3, 1000 + j * 6 + 4, 1000 + j * 6 + 5});
  text += layout.betweenSections;
  header("Product demand per period");
  header(layout.secondHeader);
  for (int q = 0; q < 6; ++q) row(layout.labelBase + q, {10 * q + 1, 10 * q + 2, 10 * q + 3});
  text += layout.betweenSections;
  header("Rearrangement cost per location");
  for (int u = 0; u < 6; ++u) row(layout.labelBase + u, {50 + u});
  text += layout.betweenSections;
  header("Maximum machine capacity");
  for (int i = 0; i < 6; ++i) row(layout.labelBase + i, {80 + i});
  text += layout.betweenSections;
  header("Minimum machine capacity");
  for (int i = 0; i < 6; ++i) row(layout.labelBase + i, {-(i + 1)});
  return text;
}

void expectDataValues(const Instance& in) {
  EXPECT_EQ(in.distance[0][0], 100);
  EXPECT_EQ(in.distance[2][3], 115);
  EXPECT_EQ(in.distance[5][5], 135);
  EXPECT_EQ(in.capable[1][0], 1);
  EXPECT_EQ(in.capable[1][4], 0);
  EXPECT_EQ(in.capable[2][2], 0);
  // Row 6 of the transfers is period 1, product 0.
  EXPECT_EQ(in.transfer[0][0][0], 1000);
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
  EXPECT_EQ(in.capacityMin[0], -1);
  EXPECT_EQ(in.capacityMin[5], -6);
}

TEST(ParseInstance, AcceptsEveryLayoutOfTheSameNumbers) {
  struct Case {
    const char* name;
    Layout layout;
  };
  std::vector<Case> cases(10);
  cases[0].name = "plain";
  cases[1].name = "tabs";
  cases[1].layout.separator = "\t";
  cases[2].name = "several blanks";
  cases[2].layout.separator = "   ";
  cases[3].name = "blank lines between sections";
  cases[3].layout.betweenSections = "\n\n  \n";
  cases[4].name = "blank second header";
  cases[4].layout.secondHeader = "";
  cases[5].name = "labels of any value";
  cases[5].layout.labelBase = -40;
  cases[6].name = "rows split over two lines";
  cases[6].layout.splitRows = true;
  cases[7].name = "CRLF line ends";
  cases[7].layout.lineEnd = "\r\n";
  cases[8].name = "header far longer than 500 characters";
  cases[8].layout.firstHeader = std::string(1500, 'h') + " 7 8 9";
  cases[9].name = "header holding numbers";
  cases[9].layout.secondHeader = "1 2 3 4 5 6 7";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance in{};
    std::string error;
    ASSERT_TRUE(parseInstance(dataText(c.layout), "test.txt", in, error)) << error;
    expectDataValues(in);
  }
}

TEST(ParseInstance, IgnoresEverythingAfterTheLastSection) {
  Instance in{};
  std::string error;
  ASSERT_TRUE(parseInstance(dataText({}) + "\ntrailing words x y 99999999999\n", "t.txt", in,
                            error))
      << error;
  expectDataValues(in);
}

TEST(ParseInstance, ReadsTheBundledExample) {
  std::string text = readFile(MLAYOUT_EXAMPLE);
  Instance in{};
  std::string error;
  ASSERT_TRUE(parseInstance(text, "DATA32_1.txt", in, error)) << error;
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
  const size_t start = text.find(after);
  const size_t at = text.find(from, start);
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
       "data.txt:10: capabilities, row 1: expected a number, found 'LOC'"},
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
      {"lone sign", replaced(good, "Minimum", "-3", "-"),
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
    Instance in{};
    in.distance[0][0] = 7;
    std::string error;
    EXPECT_FALSE(parseInstance(c.text, c.fileName, in, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(in.distance[0][0], 7) << "a rejected file must not change the instance";
  }
}

TEST(ParseInstance, RejectsPeriodTotalsThatDoNotFitAnInt) {
  std::string text = dataText({});
  // Period 1 (rows 7..12): two transfers of 2^30 sum past the 32-bit range in row 9.
  text = replaced(text, "Transfer", "1044", "1073741824");
  text = replaced(text, "Transfer", "1051", "1073741824");
  Instance in{};
  std::string error;
  EXPECT_FALSE(parseInstance(text, "d.txt", in, error));
  EXPECT_EQ(error,
            "d.txt:27: transfers, row 9: the total transfer of period 1 does not fit a 32-bit int");

  text = dataText({});
  text = replaced(text, "Product demand", "\n3 21 22 23", "\n3 21 22 2147483600");
  EXPECT_FALSE(parseInstance(text, "d.txt", in, error));
  EXPECT_EQ(error, "d.txt:42: demands, row 4: the total demand of period 2 does not fit a 32-bit int");
}

class ReadInstanceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchFolder("mlayout-reader").string();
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

// What readInstance gave: its status and its two streams.
struct ReadOutcome {
  ReadStatus status;
  std::string out;
  std::string err;
};

ReadOutcome readCaptured(const std::string& path) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const ReadStatus status = readInstance(path);
  std::fflush(stdout);
  ReadOutcome outcome{status, testing::internal::GetCapturedStdout(), ""};
  outcome.err = testing::internal::GetCapturedStderr();
  return outcome;
}

TEST_F(ReadInstanceFile, FillsTheGlobalInstance) {
  instance = Instance{};
  const ReadOutcome outcome = readCaptured(write("DATA32_1.txt", dataText({})));
  EXPECT_EQ(outcome.status, ReadStatus::ok);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  expectDataValues(instance);
}

// Every refusal leaves the instance as it was and gives one line on standard error naming the
// file; only a file that cannot be opened also prints "error in reading", as it always has.
TEST_F(ReadInstanceFile, RefusalsGiveOneLineNamingTheFile) {
  const std::string good = dataText({});
  std::string exactlyTheLimit = good;
  exactlyTheLimit.resize(kMaxDataFileBytes, ' ');
  const std::string onePast = exactlyTheLimit + " ";
  std::filesystem::create_directory(dir_ + "/folder");
  std::filesystem::create_symlink(dir_ + "/gone.txt", dir_ + "/dangling");
  struct Case {
    const char* name;
    std::string path;
    ReadStatus status;
    std::string out;
    std::string err;
  };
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
    instance = Instance{};
    instance.distance[0][0] = 7;
    const ReadOutcome outcome = readCaptured(c.path);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(instance.distance[0][0], c.status == ReadStatus::ok ? 100 : 7);
  }
}

// A named pipe whose writer never stops: the reader stops at the limit, and the writer sees
// the pipe closed.
TEST_F(ReadInstanceFile, PipeThatNeverEndsIsRefused) {
  const std::string pipePath = dir_ + "/DATA32_1.txt";
  ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
  std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&pipePath] {
    const int fd = ::open(pipePath.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string chunk = dataText({});
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
  });
  const ReadOutcome outcome = readCaptured(pipePath);
  writer.join();
  EXPECT_EQ(outcome.status, ReadStatus::malformed);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, pipePath + ": the data file is larger than 1048576 bytes; it is not read\n");
}

}  // namespace
