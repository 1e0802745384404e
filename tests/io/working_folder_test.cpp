#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/io.h"
#include "support/captured_output.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a scratch folder of its own, as the commands run in their working folder.
class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchWorkingFolder>("io");
    folder_ = scratch_->path();
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { scratch_.reset(); }
  std::unique_ptr<ScratchWorkingFolder> scratch_;
  fs::path folder_;
};

using OutputFile = InScratchFolder;

TEST_F(OutputFile, WritesAppendsAndEmptiesARegularFile) {
  std::string why;
  FILE* file = openOutputFile("log.xls", "wt", why);
  ASSERT_NE(file, nullptr) << why;
  std::fputs("one\n", file);
  std::fclose(file);
  file = openOutputFile("log.xls", "at", why);
  ASSERT_NE(file, nullptr) << why;
  std::fputs("two\n", file);
  std::fclose(file);
  EXPECT_EQ(readFile("log.xls"), "one\ntwo\n");
  file = openOutputFile("log.xls", "w", why);
  ASSERT_NE(file, nullptr) << why;
  std::fclose(file);
  EXPECT_EQ(readFile("log.xls"), "");
}

// A file that another name shares (a hard link, as `cp -al` makes) keeps its bytes under that
// name whatever is written here from the start: the name written gets a new file of its own,
// with the old one's permissions. Appending goes on in the file the name holds.
TEST_F(OutputFile, AFileAnotherNameSharesKeepsItsBytes) {
  const struct {
    const char* how;
    std::function<bool()> write;  // writes "new\n" to shared.xls
  } cases[] = {{"openOutputFile wt",
                [] {
                  std::string why;
                  FILE* file = openOutputFile("shared.xls", "wt", why);
                  if (file == nullptr) return false;
                  std::fputs("new\n", file);
                  return std::fclose(file) == 0;
                }},
               {"openOutputDescriptor, written over in place",
                [] {
                  std::string why;
                  const int fd = openOutputDescriptor("shared.xls", false, false, why);
                  if (fd < 0) return false;
                  const bool written = ::write(fd, "new\n", 4) == 4;
                  return ::close(fd) == 0 && written;
                }},
               {"replaceFileText", [] {
                  std::string why;
                  return replaceFileText("shared.xls", "new\n", FileSync::none,
                                         LinkInPlace::refused, why) == FileWrite::written;
                }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    writeFile("kept.xls", "the first run's bytes\n");
    fs::permissions("kept.xls",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove("shared.xls");
    fs::create_hard_link("kept.xls", "shared.xls");
    ASSERT_TRUE(c.write());
    EXPECT_EQ(readFile("kept.xls"), "the first run's bytes\n");
    EXPECT_EQ(readFile("shared.xls"), "new\n");
    EXPECT_FALSE(fs::equivalent("kept.xls", "shared.xls"));
    EXPECT_EQ(fs::status("shared.xls").permissions(), fs::status("kept.xls").permissions());
    EXPECT_EQ(fs::hard_link_count("kept.xls"), 1u);
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept.xls", "shared.xls"}));

  fs::remove("shared.xls");
  fs::create_hard_link("kept.xls", "shared.xls");
  std::string why;
  FILE* file = openOutputFile("shared.xls", "at", why);
  ASSERT_NE(file, nullptr) << why;
  std::fputs("more\n", file);
  std::fclose(file);
  EXPECT_EQ(readFile("kept.xls"), "the first run's bytes\nmore\n");
}

TEST_F(OutputFile, NeverWritesThroughALink) {
  writeFile("DATA32_1.txt", "the data\n");
  fs::create_symlink("DATA32_1.txt", "to_data.xls");
  fs::create_symlink("missing_target", "dangling.xls");
  const struct {
    const char* name;
    const char* mode;
  } cases[] = {
      {"to_data.xls", "wt"}, {"to_data.xls", "at"}, {"dangling.xls", "wt"}, {"dangling.xls", "at"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    std::string why;
    EXPECT_EQ(openOutputFile(c.name, c.mode, why), nullptr);
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    std::string descriptorWhy;
    EXPECT_EQ(openOutputDescriptor(c.name, c.mode[0] == 'a', false, descriptorWhy), -1);
    EXPECT_EQ(descriptorWhy, why);
  }
  EXPECT_EQ(readFile("DATA32_1.txt"), "the data\n");
  EXPECT_FALSE(fs::exists("missing_target"));
}

// A result file that cannot be opened or written gives the program's message for it, then one
// line naming the file and the reason.
TEST_F(OutputFile, ResultFileFailuresNameTheFileAndTheReason) {
  fs::create_directory("folder.xls");
  writeFile("target.txt", "the target\n");
  fs::create_symlink("target.txt", "link.xls");
  const char* const link = "it is a symbolic link, and files are never written through links";
  const struct {
    const char* name;
    const char* mode;
    const char* message;
  } cases[] = {
      {"folder.xls", "wt",
       "Okuma Hatasi\nfolder.xls: cannot create the result file: Is a directory"},
      {"folder.xls", "at",
       "Yazma Hatasi\nfolder.xls: cannot append to the result file: Is a directory"},
      {"link.xls", "wt", "Okuma Hatasi\nlink.xls: cannot create the result file: "},
      {"link.xls", "at", "Yazma Hatasi\nlink.xls: cannot append to the result file: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    CapturedOutput captured(Streams::err);
    EXPECT_EQ(openResultFile(c.name, c.mode), nullptr);
    const std::string errors = captured.err();
    const bool isLink = std::string(c.name) == "link.xls";
    EXPECT_EQ(errors, std::string(c.message) + (isLink ? link : "") + "\n");
  }
  EXPECT_EQ(readFile("target.txt"), "the target\n");

  // A device that takes nothing: the open works, the write does not.
  CapturedOutput captured(Streams::err);
  FILE* full = openResultFile("/dev/full", "at");
  ASSERT_NE(full, nullptr);
  std::fputs("0.01\t\n ", full);
  EXPECT_FALSE(closeResultFile(full, "/dev/full"));
  EXPECT_EQ(captured.err(),
            "Yazma Hatasi\n/dev/full: cannot write the result file: No space left on device\n");

  FILE* file = openResultFile("log.xls", "wt");
  ASSERT_NE(file, nullptr);
  std::fputs("one\n", file);
  EXPECT_TRUE(closeResultFile(file, "log.xls"));
  EXPECT_EQ(readFile("log.xls"), "one\n");
}

using FolderLock = InScratchFolder;

// Forks a child that takes the folder, tells the parent through a pipe and holds the lock until
// the parent closes its end. Returns the child's pid, or -1.
pid_t holdFolderInChild(int& release) {
  int ready[2], hold[2];
  if (pipe(ready) != 0 || pipe(hold) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    close(hold[1]);
    std::string error;
    const char answer = lockWorkingFolder(error) ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(1);
    char ignored;
    while (read(hold[0], &ignored, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(hold[0]);
  char answer = 0;
  if (read(ready[0], &answer, 1) != 1 || answer != 'y') return -1;
  close(ready[0]);
  release = hold[1];
  return child;
}

TEST_F(FolderLock, ASecondProcessIsRefusedWithThePidUntilTheFirstEnds) {
  int release = -1;
  const pid_t child = holdFolderInChild(release);
  ASSERT_GT(child, 0);

  std::string error;
  EXPECT_FALSE(lockWorkingFolder(error));
  EXPECT_NE(error.find(fs::current_path().string()), std::string::npos) << error;
  EXPECT_NE(error.find("another mlayout (pid " + std::to_string(child) + ")"), std::string::npos)
      << error;

  // The holder ends without unlocking anything, as a crash would.
  close(release);
  int status = 0;
  waitpid(child, &status, 0);
  error.clear();
  EXPECT_TRUE(lockWorkingFolder(error)) << error;
}

// The holder's children (the worker processes of a run) do not hold its folder: once the holder
// is gone, killed or not, the folder is free although a child of it still runs.
TEST_F(FolderLock, TheHoldersChildrenDoNotKeepTheFolder) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    std::string error;
    if (!lockWorkingFolder(error)) _exit(1);
    // The child keeps every descriptor it was born with.
    const pid_t child = fork();
    if (child == 0) {
      pause();
      _exit(0);
    }
    if (write(ready[1], &child, sizeof child) != sizeof child) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  pid_t child = -1;
  ASSERT_EQ(read(ready[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(ready[0]);
  std::string error;
  EXPECT_FALSE(lockWorkingFolder(error));

  kill(holder, SIGKILL);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_EQ(kill(child, 0), 0) << "the holder's child is gone already";
  error.clear();
  EXPECT_TRUE(lockWorkingFolder(error)) << error;
  kill(child, SIGKILL);
}

TEST_F(FolderLock, ALinkInPlaceOfTheLockFileIsRefused) {
  writeFile("DATA32_1.txt", "the data\n");
  fs::create_symlink("DATA32_1.txt", kFolderLockFileName);
  // In a child of its own: this test process may hold the lock of another folder already.
  EXPECT_EXIT(
      {
        std::string error;
        const bool locked = lockWorkingFolder(error);
        std::fputs(error.c_str(), stderr);
        std::exit(locked ? 0 : 1);
      },
      ::testing::ExitedWithCode(1), "symbolic link");
  EXPECT_EQ(readFile("DATA32_1.txt"), "the data\n");
}

}  // namespace
