/*
 * Checks the functions that write a period's model or a whole plan's model to a file, by comparing
 * the bytes on disk with the text that periodModelText or planModelText builds from the same plan.
 * The fixture gives the tests a scratch folder, a path in it and one ModelTexts object, which
 * keeps its state between the calls of a test. The failure tests look at three things together:
 * the returned value, the exact message on the error stream and what is left at the path.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "model/model_file.h"
#include "model/model_test_support.h"
#include "support/captured_output.h"
#include "support/example_instance.h"
#include "support/test_files.h"

namespace {

// Every failure of stat counts as absent, and a folder counts as present, so a test that cares
// about the difference must look at the mode itself.
bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

class ModelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = makeScratchFolder("model_file").string();
    // A fatal failure here skips the test body, but TearDown still runs, then with an empty folder
    // name.
    ASSERT_FALSE(folder.empty());
    path = folder + "/model.lp";
  }
  void TearDown() override { removeScratchFolder(folder); }

  const Instance instance = labelledInstance();
  // Built from instance, so it must stay declared after it: members are initialised in the order
  // of declaration.
  ModelTexts texts{instance};
  std::string folder;
  std::string path;
  const LayoutPlan& plan = kModelDigestPlan;
};

TEST_F(ModelFile, WritesExactlyTheModelText) {
  // The longer whole-plan file first, so that each shorter file must replace it whole.
  ASSERT_TRUE(writePlanModel(texts, plan, path.c_str()));
  EXPECT_EQ(readFile(path), planModelText(texts, plan));
  for (int s = 0; s < instance.periods; ++s) {
    SCOPED_TRACE("period " + std::to_string(s));
    ASSERT_TRUE(writePeriodModel(texts, plan, s, path.c_str()));
    EXPECT_EQ(readFile(path), periodModelText(texts, plan, s));
  }
}

TEST_F(ModelFile, ReaderOfThePlanModelSeesEveryByteWritten) {
  // First from a text built a part at a time, then from the text held by the model texts.
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "a part at a time");
    if (held) texts.planConstraints();
    // The lock allows calls from several threads at once, and the map orders the parts by number,
    // so they may arrive in any order.
    std::mutex guard;
    std::map<int, std::string> seen;
    ASSERT_TRUE(writePlanModel(texts, plan, path.c_str(),
                               [&](const std::string& part, int number, ModelSection) {
                                 const std::lock_guard<std::mutex> lock(guard);
                                 // Checked before the assignment, which would silently replace a
                                 // part delivered twice.
                                 EXPECT_EQ(seen.count(number), 0u) << number;
                                 seen[number] = part;
                               }));
    EXPECT_EQ(readFile(path), planModelText(texts, plan));
    std::string whole;
    int expected = 0;
    for (const auto& [number, part] : seen) {
      EXPECT_EQ(number, expected++);
      whole += part;
    }
    EXPECT_EQ(whole, readFile(path));
    // Held constraints arrive as one part, which with the one other part makes 2; otherwise 8
    // constraint parts, say, would give 9.
    EXPECT_EQ(seen.size(), held ? 2u : static_cast<size_t>(planConstraintPartCount(instance)) + 1);
  }
}

TEST_F(ModelFile, WritesToTheWorkingDirectoryByDefault) {
  bool written = false;
  {
    const ScopedWorkingFolder inFolder(folder);
    ASSERT_TRUE(inFolder.entered());
    written = writePeriodModel(texts, plan, 2);
  }
  ASSERT_TRUE(written);
  EXPECT_EQ(readFile(path), periodModelText(texts, plan, 2));
}

TEST_F(ModelFile, FileThatCannotBeCreatedIsReported) {
  // A folder named like the model file cannot be opened for writing.
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  struct Case {
    const char* name;
    bool wholePlan;
  };
  for (const Case& c : {Case{"period model", false}, Case{"whole-plan model", true}}) {
    SCOPED_TRACE(c.name);
    CapturedOutput captured(Streams::err);
    const bool written = c.wholePlan ? writePlanModel(texts, plan, path.c_str())
                                     : writePeriodModel(texts, plan, 0, path.c_str());
    const std::string message = captured.err();
    EXPECT_FALSE(written);
    // Opening a folder for writing fails with EISDIR even for root, which permission bits would
    // not stop.
    EXPECT_EQ(message, path + ": cannot create the model file: " + std::strerror(EISDIR) + "\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The failed call must leave alone what it could not open; remove() would delete an empty
    // folder.
    EXPECT_TRUE(S_ISDIR(status.st_mode));
  }
}

TEST_F(ModelFile, FailedWriteLeavesNoModelBehind) {
  // A good model from an earlier write must not survive as if it were the new one.
  ASSERT_TRUE(writePeriodModel(texts, plan, 0, path.c_str()));
  ASSERT_TRUE(exists(path));

  // A file size limit makes the kernel refuse the write part way through the file.
  bool periodWritten = true, periodLeft = true, wholeWritten = true, wholeLeft = true;
  std::string periodMessage, wholeMessage;
  {
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG. Declared
    // before the limit, it is restored after the limit is lifted.
    const ScopedSignalDisposition quietLimit(SIGXFSZ, SIG_IGN);
    // Both models must be longer than these 4096 bytes, or the writes would succeed. The limit
    // covers the whole process, so results are stored here and checked after the block.
    const ScopedResourceLimit small(RLIMIT_FSIZE, 4096);
    ASSERT_TRUE(small.set());
    CapturedOutput periodCaptured(Streams::err);
    periodWritten = writePeriodModel(texts, plan, 1, path.c_str());
    periodMessage = periodCaptured.err();
    periodLeft = exists(path);
    CapturedOutput wholeCaptured(Streams::err);
    wholeWritten = writePlanModel(texts, plan, path.c_str());
    wholeMessage = wholeCaptured.err();
    wholeLeft = exists(path);
  }

  // The reason must be that of the write itself, not an errno left by removing the file.
  const std::string expected =
      path + ": cannot write the model file: " + std::strerror(EFBIG) + " (file removed)\n";
  EXPECT_FALSE(periodWritten);
  EXPECT_FALSE(periodLeft);
  EXPECT_EQ(periodMessage, expected);
  EXPECT_FALSE(wholeWritten);
  EXPECT_FALSE(wholeLeft);
  EXPECT_EQ(wholeMessage, expected);

  // The limit gone, the same call writes the whole model again.
  ASSERT_TRUE(writePeriodModel(texts, plan, 1, path.c_str()));
  EXPECT_EQ(readFile(path), periodModelText(texts, plan, 1));
}

TEST_F(ModelFile, PeriodOutsideTheRangeWritesNothing) {
  CapturedOutput captured(Streams::err);
  // The instance has periods 0 to 2, so 3 is the first number past the end.
  EXPECT_FALSE(writePeriodModel(texts, plan, 3, path.c_str()));
  const std::string message = captured.err();
  EXPECT_EQ(message, path + ": no model written: period 3 is not 0 to 2\n");
  EXPECT_FALSE(exists(path));
}

}  // namespace
