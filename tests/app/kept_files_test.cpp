#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_files.h"

// What the commands write never costs a file that another name holds: a run in a hard-linked
// copy of a run folder, a data file named as one of the written files, a data file written over
// a device, the settings file of a run read back by a rerun. Each case runs the program in a
// scratch folder.

namespace {

namespace fs = std::filesystem;

const char* const kPlan = "3 1 5 0 2 4 3 1 5 0 4 2 0 1 5 2 3 4";
const char* const kShortRun = " --evaluator direct --replications 2 --iterations 3";

// The files of a folder (not the folders), each with its bytes; not the folder's lock, which
// holds the pid of the last command that took it.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename() != ".mlayout.lock")
      files[entry.path().filename()] = readFile(entry.path());
  return files;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A scratch folder holding the small run instance as data/small.txt.
class KeptFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("kept-files");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(data());
    fs::copy_file(fs::path(MLAYOUT_FIXTURES) / "run_small" / "DATA32_1.txt", data() / "small.txt");
  }
  void TearDown() override { removeScratchFolder(root_); }

  const fs::path& root() const { return root_; }
  fs::path data() const { return root_ / "data"; }

  // A new empty folder `name` under the scratch folder.
  fs::path freshFolder(const std::string& name) const {
    const fs::path folder = root_ / name;
    fs::remove_all(folder);
    fs::create_directory(folder);
    return folder;
  }

  // Runs `mlayout ARGUMENTS` in `folder`.
  ProgramRun run(const fs::path& folder, const std::string& arguments) const {
    return runInFolder(folder, shellQuoted(MLAYOUT_BINARY) + " " + arguments, root_ / "out.txt",
                       root_ / "err.txt");
  }

 private:
  fs::path root_;
};

// A run, a model or a cost in a copy of a run folder made of hard links (as `cp -al` makes)
// leaves every file of the first folder as it was, and writes in the copy what it writes in a
// folder of its own.
TEST_F(KeptFiles, ACommandInAHardLinkedCopyOfARunFolderLeavesTheFirstFolderAsItWas) {
  const fs::path first = freshFolder("run1");
  ASSERT_EQ(run(first, "--data ../data/small.txt --seed 1 --trace" + std::string(kShortRun)).status,
            0);
  ASSERT_EQ(run(first, "report --data ../data/small.txt").status, 0);
  const std::map<std::string, std::string> firstFiles = filesOf(first);
  ASSERT_EQ(firstFiles.count("Fitness_Time.xls"), 1u);
  ASSERT_EQ(firstFiles.count("Best_results.html"), 1u);

  const std::string data = " --data ../data/small.txt";
  const struct {
    std::string arguments;
    const char* compared;  // a file the command writes, compared with a folder of its own
  } cases[] = {
      {"--seed 2 --trace" + std::string(kShortRun) + data, "Best_results.xls"},
      {"--seed 2 --replications 1 --iterations 2" + data, "Run_settings.txt"},
      {"model" + data + " " + kPlan, "model.lp"},
      {"cost" + data + " " + kPlan, "model.lp"},
      {"report" + data, "Best_results.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string& arguments = c.arguments;
    const fs::path copy = freshFolder("run2");
    for (const auto& entry : fs::directory_iterator(first))
      fs::create_hard_link(entry.path(), copy / entry.path().filename());

    const ProgramRun linked = run(copy, arguments);
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(filesOf(first) == firstFiles);

    // The same command in a copy of its own writes the same bytes.
    const fs::path own = freshFolder("run3");
    for (const auto& entry : fs::directory_iterator(first))
      fs::copy_file(entry.path(), own / entry.path().filename());
    ASSERT_EQ(run(own, arguments).status, 0);
    EXPECT_TRUE(readFile(copy / c.compared) == readFile(own / c.compared)) << c.compared;
    EXPECT_EQ(namesIn(copy), namesIn(own));
  }
}

// A data file that is one of the files the run and the commands write in the working folder,
// by that name, through a hard link or a symbolic link, is refused before anything is read or
// written: status 1, one line naming --data and the file, the data as it was.
TEST_F(KeptFiles, DataThatIsAFileWrittenInTheWorkingFolderIsRefused) {
  const char* const written[] = {
      "Fitness_Time.xls", "Replication_Seq_Cost.xls", "Best_results.xls", "Run_settings.txt",
      "Search_trace.tsv", "Best_results.html",        "model.lp"};
  const std::string plan = kPlan;
  const struct {
    const char* who;
    std::string arguments;  // before --data
  } commands[] = {
      {"mlayout", "--seed 1"},
      {"mlayout model", "model " + plan},
      {"mlayout cost", "cost " + plan},
      {"mlayout optimum", "optimum --jobs 1"},
  };
  enum class Given { byName, hardLink, symbolicLink };
  const std::string dataText = readFile(data() / "small.txt");
  for (const char* name : written) {
    for (const auto& command : commands) {
      for (const Given given : {Given::byName, Given::hardLink, Given::symbolicLink}) {
        SCOPED_TRACE(std::string(command.who) + " " + name + " " +
                     std::to_string(static_cast<int>(given)));
        const fs::path work = freshFolder("work");
        // By name, the data is the written file itself; otherwise the data is kept.txt and the
        // written name a link to it.
        const std::string dataArgument = given == Given::byName ? name : "kept.txt";
        fs::copy_file(data() / "small.txt", work / dataArgument);
        if (given == Given::hardLink) fs::create_hard_link(work / "kept.txt", work / name);
        if (given == Given::symbolicLink) fs::create_symlink("kept.txt", work / name);
        const std::vector<std::string> before = namesIn(work);
        const ProgramRun result = run(work, command.arguments + " --data " + dataArgument);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, std::string(command.who) + ": --data " + dataArgument + ": is " +
                                  (dataArgument == name ? "" : "the same file as ") + name +
                                  ", a file that the run and the commands write in the working "
                                  "folder; the data needs a file of its own\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(namesIn(work), before);
        EXPECT_TRUE(readFile(work / dataArgument) == dataText);
      }
    }
  }

  // A file of another name that only looks like one, in another folder, is data as any other.
  const fs::path work = freshFolder("work");
  const fs::path other = freshFolder("other");
  fs::copy_file(data() / "small.txt", other / "model.lp");
  const ProgramRun elsewhere =
      run(work, "cost --evaluator direct --data ../other/model.lp " + plan);
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_TRUE(readFile(other / "model.lp") == dataText);
}

// `generate --out` writes a new file beside its target and renames it into place: another name
// of the target keeps its bytes; a device takes the text and stays, also when the write fails;
// nothing else is left in the folder.
TEST_F(KeptFiles, GenerateOutNeverRemovesNorEmptiesWhatWasThere) {
  const std::string arguments = "generate --machines 6 --products 6 --periods 3 --seed 1";
  const fs::path work = freshFolder("work");
  const ProgramRun printed = run(work, arguments);
  ASSERT_EQ(printed.status, 0) << printed.err;
  ASSERT_FALSE(printed.out.empty());

  // A regular file of two names: the name given gets the data, the other keeps its bytes.
  writeFile(work / "kept.txt", "earlier bytes\n");
  fs::create_hard_link(work / "kept.txt", work / "target.txt");
  const ProgramRun linked = run(work, arguments + " --out target.txt");
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_EQ(readFile(work / "kept.txt"), "earlier bytes\n");
  EXPECT_EQ(readFile(work / "target.txt"), printed.out);
  EXPECT_EQ(namesIn(work), (std::vector<std::string>{"kept.txt", "target.txt"}));

  // Devices: one that takes everything and one that takes nothing. A device node of its own in
  // the scratch folder when the test may make one; the system's otherwise, which it only opens.
  struct Device {
    const char* name;
    unsigned minor;  // of the memory devices: 3 null, 7 full
    int status;
    const char* error;
  };
  const Device devices[] = {
      {"null", 3, 0, ""},
      {"full", 7, 1, "cannot write the data file: No space left on device\n"},
  };
  for (const Device& device : devices) {
    SCOPED_TRACE(device.name);
    const fs::path folder = freshFolder("devices");
    fs::path node = folder / device.name;
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, device.minor)) != 0)
      node = fs::path("/dev") / device.name;
    const ProgramRun result = run(folder, arguments + " --out " + node.string());
    EXPECT_EQ(result.status, device.status) << result.err;
    EXPECT_EQ(result.err, device.status == 0
                              ? std::string()
                              : "mlayout generate: " + node.string() + ": " + device.error);
    struct stat status {};
    ASSERT_EQ(::lstat(node.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(namesIn(folder).size(), node.parent_path() == folder ? 1u : 0u);
  }
}

// A symbolic link in the place of the page or of generate's file is never written through: the
// page takes its place, generate refuses it; the link's target is never made.
TEST_F(KeptFiles, ALinkInPlaceOfAWrittenFileIsNeverWrittenThrough) {
  const fs::path first = freshFolder("run1");
  ASSERT_EQ(run(first, "--data ../data/small.txt --seed 1" + std::string(kShortRun)).status, 0);
  const struct {
    std::string arguments;
    int status;
    bool linkReplaced;
  } cases[] = {
      {"report --data ../data/small.txt --out link.html", 0, true},
      {"generate --machines 6 --products 6 --periods 3 --seed 1 --out link.html", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    fs::remove(first / "link.html");
    fs::create_symlink(root() / "target.html", first / "link.html");
    const ProgramRun result = run(first, c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(fs::is_symlink(first / "link.html"), !c.linkReplaced);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "target.html")));
  }
}

// "Run_settings.txt" gives the time limit as --time-limit reads it back, the same number; a run
// with the settings it names runs and writes the same file.
TEST_F(KeptFiles, TheRunSettingsGiveTheTimeLimitARerunReadsBack) {
  const struct {
    const char* given;  // empty: the default
    const char* written;
  } cases[] = {
      {"", "600"},
      {"600", "600"},
      {"1000000", "1000000"},
      {"999999.5", "999999.5"},
      {"123456.789", "123456.789"},
      {"0.001", "0.001"},
      {"1.25", "1.25"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"0.10", "0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const fs::path work = freshFolder("work");
    const std::string limit = *c.given ? std::string(" --time-limit ") + c.given : "";
    const ProgramRun first =
        run(work,
            "--data ../data/small.txt --seed 4 --replications 1 --iterations 1 "
            "--evaluator direct" +
                limit);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string settings = readFile(work / "Run_settings.txt");
    EXPECT_NE(settings.find(std::string("\ntime-limit ") + c.written + "\n"), std::string::npos)
        << settings;

    // The rerun: every NAME VALUE line as --NAME VALUE.
    std::string rerun = "--data ../data/small.txt";
    size_t at = 0;
    while (at < settings.size()) {
      const size_t end = settings.find('\n', at);
      rerun += " --" + settings.substr(at, end - at);
      at = end + 1;
    }
    const ProgramRun second = run(work, rerun);
    ASSERT_EQ(second.status, 0) << rerun << "\n" << second.err;
    EXPECT_EQ(readFile(work / "Run_settings.txt"), settings);
  }
}

}  // namespace
