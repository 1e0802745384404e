#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/test_files.h"

// The command line of every command, run as a user runs it: the program in a working folder,
// with no input, the data file where the case puts it.

namespace {

namespace fs = std::filesystem;

const char* const kPlan = "3 1 5 0 2 4 3 1 5 0 4 2 0 1 5 2 3 4";

size_t lineEnds(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

constexpr int kReplicationsInRun = 10;

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A scratch folder with the working folder "work" and the folder "data", which holds the
// example as example.txt, the small run instance as small.txt, the small optimum instance as
// optimum.txt, a malformed file as broken.txt and, as overflow.txt, the small instance with a
// distance that lets a plan's cost pass 32 bits.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("command-line");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(work());
    fs::create_directory(data());
    fs::copy_file(MLAYOUT_EXAMPLE, data() / "example.txt");
    fs::copy_file(fs::path(MLAYOUT_FIXTURES) / "run_small" / "DATA32_1.txt", data() / "small.txt");
    fs::copy_file(fs::path(MLAYOUT_FIXTURES) / "optimum_small.txt", data() / "optimum.txt");
    writeFile(data() / "broken.txt", "Distance between locations\nLOC\n1\t0\tx\n");
    std::string overflow = readFile(data() / "small.txt");
    const size_t distance = overflow.find("\t20\t30\n");
    ASSERT_NE(distance, std::string::npos);
    writeFile(data() / "overflow.txt", overflow.replace(distance, 7, "\t20\t2147483647\n"));
  }
  void TearDown() override { removeScratchFolder(root_); }

  fs::path work() const { return root_ / "work"; }
  fs::path data() const { return root_ / "data"; }

  // Runs `mlayout ARGUMENTS` in `folder` (the working folder by default), through the command
  // `through` when given; with `stdoutTo` its standard output goes there instead of being
  // captured.
  ProgramRun run(const std::string& arguments, const std::string& stdoutTo = "",
                 const fs::path& folder = {}, const std::string& through = "") const {
    std::string command = through + shellQuoted(MLAYOUT_BINARY) + " " + arguments;
    if (!stdoutTo.empty()) command = "{ " + command + " >" + stdoutTo + "; }";
    return runInFolder(folder.empty() ? work() : folder, command, root_ / "out.txt",
                       root_ / "err.txt");
  }

 private:
  fs::path root_;
};

TEST_F(CommandLine, HelpOfEveryCommandShowsItsOptionsAndWritesNothingElse) {
  struct Case {
    std::string arguments;
    const char* usage;
    std::vector<const char*> options;
  };
  const std::string plan = kPlan;
  const Case cases[] = {
      {"--help",
       "Usage: mlayout [OPTIONS] [SUBCOMMAND]",
       {"--seed N", "--no-cache", "--data FILE", "--jobs N", "--trace", "--quiet", "model", "cost",
        "optimum", "report", "summary"}},
      {"-h", "Usage: mlayout [OPTIONS] [SUBCOMMAND]", {"--seed N"}},
      {"model --help", "Usage: mlayout model [OPTIONS] [PLAN...]", {"--data FILE", "--period S"}},
      {"cost --help",
       "Usage: mlayout cost [OPTIONS] [PLAN...]",
       {"--data FILE", "--no-cache", "--jobs N"}},
      {"cost -h " + plan, "Usage: mlayout cost", {}},
      {"optimum --help", "Usage: mlayout optimum [OPTIONS]", {"--data FILE", "--jobs N"}},
      {"report --help", "Usage: mlayout report [OPTIONS]", {"--data FILE", "--out FILE"}},
      {"summary --help",
       "Usage: mlayout summary [OPTIONS] DIR",
       {"--optimum", "--jobs N", "--evaluator E"}},
      // Help wins over arguments that would start the command.
      {"--seed 3 --help", "Usage: mlayout [OPTIONS]", {}},
      {"optimum --jobs 2 --help", "Usage: mlayout optimum", {}},
      {"--version", "mlayout ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun result = run(c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(c.usage), std::string::npos) << result.out;
    for (const char* option : c.options)
      EXPECT_NE(result.out.find(option), std::string::npos) << option;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_empty(work()));
  }
}

// `mlayout --list-settings`, which mlayout-batch reads: the options it hands to every run, one
// tab-separated line each (option, value, default, the searches that take it, help), in the
// order the batch hands them on, each with the help that `mlayout --help` shows.
TEST_F(CommandLine, ListSettingsGivesTheRunOptionsAsTheHelpShowsThem) {
  struct Case {
    const char* option;
    const char* value;
    const char* defaults;
    const char* searches;
  };
  const Case cases[] = {
      {"--search", "S", "deluge", "deluge anneal"},
      {"--evaluator", "E", "milp", "deluge anneal"},
      {"--replications", "N", "10", "deluge anneal"},
      {"--iterations", "N",
       "100 for deluge, 1500 for anneal, 2000 x N x N where every product has one machine and "
       "swaps "
       "are costed by their change",
       "deluge anneal"},
      {"--rejections", "N", "20", "deluge"},
      {"--time-limit", "SECONDS", "600", "deluge anneal"},
      {"--level-divisor", "N", "100", "deluge"},
      {"--move-failures", "N", "6", "deluge"},
      {"--lazy", "on|off", "on", "deluge anneal"},
  };
  const ProgramRun help = run("--help");
  ASSERT_EQ(help.status, 0);
  const ProgramRun listed = run("--list-settings");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  EXPECT_TRUE(fs::is_empty(work()));
  // The hidden word is not in the help.
  EXPECT_EQ(help.out.find("--list-settings"), std::string::npos);
  std::vector<std::string> lines;
  for (size_t start = 0; start < listed.out.size();) {
    const size_t end = listed.out.find('\n', start);
    lines.push_back(listed.out.substr(start, end - start));
    start = end == std::string::npos ? listed.out.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), std::size(cases)) << listed.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.option);
    const std::string start =
        std::string(c.option) + "\t" + c.value + "\t" + c.defaults + "\t" + c.searches + "\t";
    ASSERT_EQ(lines[i].compare(0, start.size(), start), 0) << lines[i];
    const std::string text = lines[i].substr(start.size());
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
    EXPECT_NE(help.out.find(std::string(c.option) + " " + c.value), std::string::npos);
  }
  // Only on its own: with anything else it is an unknown word.
  EXPECT_EQ(run("--list-settings --seed 1").status, 2);
  EXPECT_TRUE(fs::is_empty(work()));
}

TEST_F(CommandLine, UsageErrorsExitTwoWithTheCommandsUsageAndWriteNothing) {
  struct Case {
    std::string arguments;
    std::string message;  // the first line on standard error
    const char* usage;
  };
  const std::string plan = kPlan;
  const Case cases[] = {
      {"--jobs 0", "mlayout: --jobs: expected a whole number of at least 1, found '0'",
       "Usage: mlayout [OPTIONS]"},
      // Only plain decimal digits: CLI11 by itself would read these as 16 and as -1.
      {"--seed 0x10", "mlayout: --seed: expected a whole number 0 to 4294967295, found '0x10'",
       "Usage: mlayout [OPTIONS]"},
      {"--seed -1", "mlayout: --seed: expected a whole number 0 to 4294967295, found '-1'",
       "Usage: mlayout [OPTIONS]"},
      {"--data", "mlayout: --data: 1 required FILE missing", "Usage: mlayout [OPTIONS]"},
      {"--data ''", "mlayout: --data: needs a file name", "Usage: mlayout [OPTIONS]"},
      {"--seed 1 extra", "mlayout: The following argument was not expected: extra",
       "Usage: mlayout [OPTIONS]"},
      {"cost --jobs 0 " + plan,
       "mlayout cost: --jobs: expected a whole number of at least 1, found '0'",
       "Usage: mlayout cost"},
      {"cost --jobs=two " + plan,
       "mlayout cost: --jobs: expected a whole number of at least 1, found 'two'",
       "Usage: mlayout cost"},
      {"cost " + plan + " --data=", "mlayout cost: --data: 1 required FILE missing",
       "Usage: mlayout cost"},
      // A PLAN is checked against the sizes of its data file, which must be readable.
      {"cost --data ../data/example.txt 0 1 2",
       "mlayout cost: PLAN needs 18 machine numbers, got 3", "Usage: mlayout cost"},
      {"--seed 1 cost " + plan,
       "mlayout cost: --seed before the command name is the run's; a command's options come after "
       "its name",
       "Usage: mlayout cost"},
      {"--data x.txt optimum",
       "mlayout optimum: --data before the command name is the run's; a command's options come "
       "after its name",
       "Usage: mlayout optimum"},
      {"optimum extra", "mlayout optimum: The following argument was not expected: extra",
       "Usage: mlayout optimum"},
      {"report extra", "mlayout report: The following argument was not expected: extra",
       "Usage: mlayout report"},
      {"report --out=", "mlayout report: --out: 1 required FILE missing", "Usage: mlayout report"},
      {"report --out ''", "mlayout report: --out: needs a file name", "Usage: mlayout report"},
      {"--trace report",
       "mlayout report: --trace before the command name is the run's; a command's options come "
       "after its name",
       "Usage: mlayout report"},
      // Not a value the flag takes: CLI11 by itself would turn the trace on for "--trace=false".
      {"--trace=false", "mlayout: trace was given a disallowed flag override",
       "Usage: mlayout [OPTIONS]"},
      {"--quiet summary runs",
       "mlayout summary: --quiet before the command name is the run's; a command's options come "
       "after its name",
       "Usage: mlayout summary"},
      {"summary", "mlayout summary: DIR is required", "Usage: mlayout summary"},
      {"summary --jobs 0 runs",
       "mlayout summary: --jobs: expected a whole number of at least 1, found '0'",
       "Usage: mlayout summary"},
      {"model --data ../data/example.txt --period 3 " + plan,
       "mlayout model: --period: expected a whole number 0 to 2, found '3'",
       "Usage: mlayout model"},
      // The search's settings, each just past either end of its range.
      {"--replications 0",
       "mlayout: --replications: expected a whole number 1 to 100000, found '0'",
       "Usage: mlayout [OPTIONS]"},
      {"--replications=100001",
       "mlayout: --replications: expected a whole number 1 to 100000, found '100001'",
       "Usage: mlayout [OPTIONS]"},
      {"--iterations 0", "mlayout: --iterations: expected a whole number 1 to 10000000, found '0'",
       "Usage: mlayout [OPTIONS]"},
      {"--iterations 1.5",
       "mlayout: --iterations: expected a whole number 1 to 10000000, found '1.5'",
       "Usage: mlayout [OPTIONS]"},
      {"--rejections 10000001",
       "mlayout: --rejections: expected a whole number 1 to 10000000, found '10000001'",
       "Usage: mlayout [OPTIONS]"},
      {"--time-limit 0",
       "mlayout: --time-limit: expected seconds above 0 and at most 1000000, found '0'",
       "Usage: mlayout [OPTIONS]"},
      {"--time-limit 1000000.5",
       "mlayout: --time-limit: expected seconds above 0 and at most 1000000, found '1000000.5'",
       "Usage: mlayout [OPTIONS]"},
      {"--time-limit 1e3",
       "mlayout: --time-limit: expected seconds above 0 and at most 1000000, found '1e3'",
       "Usage: mlayout [OPTIONS]"},
      {"--level-divisor 0",
       "mlayout: --level-divisor: expected a whole number 1 to 1000000000, found '0'",
       "Usage: mlayout [OPTIONS]"},
      {"--move-failures 100001",
       "mlayout: --move-failures: expected a whole number 1 to 100000, found '100001'",
       "Usage: mlayout [OPTIONS]"},
      {"cost --iterations 5 " + plan,
       "mlayout cost: The following argument was not expected: --iterations",
       "Usage: mlayout cost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun result = run(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
    EXPECT_NE(result.err.find(c.usage), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(fs::is_empty(work()));
  }
}

// A number of jobs past four per core counts as four per core, whatever its length; only a
// number below 1 or not a number is refused.
TEST_F(CommandLine, JobsPastTheMostCountAsTheMost) {
  const ProgramRun one = run("optimum --data ../data/optimum.txt --jobs 1");
  ASSERT_EQ(one.status, 0) << one.err;
  for (const char* jobs : {"1073741825", "2147483648", "99999999999999999999999999", "0007"}) {
    SCOPED_TRACE(jobs);
    const ProgramRun result = run("optimum --data ../data/optimum.txt --jobs " + std::string(jobs));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, one.out);
  }
  for (const char* jobs : {"00", "-5", "1e9"}) {
    SCOPED_TRACE(jobs);
    const ProgramRun result = run("optimum --data ../data/optimum.txt --jobs " + std::string(jobs));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
              "mlayout optimum: --jobs: expected a whole number of at least 1, found '" +
                  std::string(jobs) + "'");
  }
}

// The reader names the file and the reason on standard error; the commands add nothing of
// their own, and "error in reading" stays on standard output without a line end. Nothing is
// written, not even the lock file of the commands that hold the folder: the data file is read
// before the folder is taken.
TEST_F(CommandLine, MissingOrMalformedDataEndsEveryCommandWithStatusOne) {
  struct Case {
    std::string arguments;
    const char* out;
    const char* error;  // the start of the one line on standard error
  };
  const std::string plan = kPlan;
  const char* const missing = "DATA32_1.txt: cannot open the data file";
  const char* const endless = "/dev/zero: the data file is larger than 1048576 bytes";
  const char* const overflow = "../data/overflow.txt: a plan's cost could exceed 2147483647";
  const Case cases[] = {
      {"--seed 1", "error in reading", missing},
      {"--seed 1 --data missing.txt", "error in reading", "missing.txt: cannot open"},
      {"--seed 1 --data=../data/broken.txt", "", "../data/broken.txt:3: distances, row 1"},
      {"--seed 1 --data /dev/zero", "", endless},
      {"--seed 1 --data ../data/overflow.txt", "", overflow},
      {"model " + plan, "error in reading", missing},
      {"model --data missing.txt --period 0 " + plan, "error in reading", "missing.txt"},
      {"model --data ../data/broken.txt " + plan, "", "../data/broken.txt:3:"},
      {"model --data /dev/zero " + plan, "", endless},
      {"cost " + plan, "error in reading", missing},
      {"cost --data=missing.txt " + plan, "error in reading", "missing.txt"},
      {"cost --data ../data/broken.txt " + plan, "", "../data/broken.txt:3:"},
      {"cost --data /dev/zero " + plan, "", endless},
      {"cost --data ../data/overflow.txt " + plan, "", overflow},
      {"optimum", "error in reading", missing},
      {"optimum --data missing.txt --jobs 2", "error in reading", "missing.txt"},
      {"optimum --data ../data/broken.txt", "", "../data/broken.txt:3:"},
      {"optimum --data /dev/zero", "", endless},
      {"optimum --data ../data/overflow.txt", "", overflow},
      {"report", "error in reading", missing},
      {"report --data ../data/broken.txt", "", "../data/broken.txt:3:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    fs::remove_all(work());
    fs::create_directory(work());
    const ProgramRun result = run(c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(lineEnds(result.err), 1u) << result.err;
    EXPECT_EQ(result.err.rfind(c.error, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find("mlayout"), std::string::npos) << result.err;
    EXPECT_EQ(filesIn(work()), std::vector<std::string>{});
  }
}

// --data from another folder reads that file, and only it: the same numbers and files as a
// copy named DATA32_1.txt in the working folder, with nothing copied there. (The run is
// compared so in the end-to-end test of a complete run.)
// The search's settings shape the run: as many records as replications, at most as many
// iterations (a progress line of each), the time limit ending a replication, fewer failed trials
// making fewer evaluations.
TEST_F(CommandLine, SearchSettingsShapeTheRun) {
  const std::string data = "--data ../data/small.txt --seed 3 --jobs 1";
  const ProgramRun defaults = run(data);
  ASSERT_EQ(defaults.status, 0) << defaults.err;
  EXPECT_EQ(countOf(readFile(work() / "Replication_Seq_Cost.xls"), "\t \n\n"), kReplicationsInRun);
  // The defaults the help and the README name.
  EXPECT_EQ(readFile(work() / "Run_settings.txt"),
            "evaluator milp\nseed 3\nreplications 10\niterations 100\nrejections 20\n"
            "time-limit 600\nlevel-divisor 100\nmove-failures 6\n");

  const ProgramRun shaped = run(data +
                                " --replications 3 --iterations 4 --rejections 2 "
                                "--time-limit=1.25 --level-divisor 50 --move-failures=5");
  ASSERT_EQ(shaped.status, 0) << shaped.err;
  EXPECT_EQ(countOf(readFile(work() / "Replication_Seq_Cost.xls"), "\t \n\n"), 3);
  EXPECT_EQ(readFile(work() / "Run_settings.txt"),
            "evaluator milp\nseed 3\nreplications 3\niterations 4\nrejections 2\n"
            "time-limit 1.25\nlevel-divisor 50\nmove-failures 5\n");
  EXPECT_EQ(countOf(shaped.out, "IS COMMENCING"), 3);
  EXPECT_LE(countOf(shaped.out, "RepBestCost="), 3 * 4);

  const ProgramRun fewerFailures = run(data + " --replications 1 --iterations 1 --move-failures 1");
  ASSERT_EQ(fewerFailures.status, 0) << fewerFailures.err;
  const ProgramRun moreFailures = run(data + " --replications 1 --iterations 1 --move-failures 3");
  ASSERT_EQ(moreFailures.status, 0) << moreFailures.err;
  EXPECT_LT(countOf(fewerFailures.out, "A sinle fitness evaluation"),
            countOf(moreFailures.out, "A sinle fitness evaluation"));

  // A time limit far below one iteration's time: every replication ends after its first
  // iteration, without its progress line.
  const ProgramRun timed = run(data + " --replications 2 --time-limit 0.001");
  ASSERT_EQ(timed.status, 0) << timed.err;
  EXPECT_EQ(countOf(timed.out, "RepBestCost="), 0);
  EXPECT_EQ(countOf(timed.out, "Replication Cost="), 2);
}

TEST_F(CommandLine, DataFromAnotherFolderGivesWhatACopyNamedDataGives) {
  struct Case {
    std::string arguments;             // the command and its options, without the data file
    const char* dataFile;              // in the data folder
    std::vector<std::string> written;  // the files the command leaves in the working folder
  };
  const std::string plan = kPlan;
  const Case cases[] = {
      {"model --period 1 " + plan, "example.txt", {".mlayout.lock", "model.lp"}},
      {"model " + plan, "example.txt", {".mlayout.lock", "model.lp"}},
      {"cost " + plan, "example.txt", {".mlayout.lock", "model.lp"}},
      {"cost --no-cache --jobs 1 " + plan, "example.txt", {".mlayout.lock", "model.lp"}},
      // The optimum's workers solve in folders of their own: nothing is written here.
      {"optimum --jobs 4", "optimum.txt", {}},
  };
  const fs::path copyFolder = data() / "copy";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    fs::remove_all(copyFolder);
    fs::create_directory(copyFolder);
    fs::copy_file(data() / c.dataFile, copyFolder / "DATA32_1.txt");
    const ProgramRun expected = run(c.arguments, "", copyFolder);
    ASSERT_EQ(expected.status, 0) << expected.err;
    const std::string expectedModel = readFile(copyFolder / "model.lp");

    const std::string given[] = {"--data ../data/" + std::string(c.dataFile),
                                 "--data=" + (data() / c.dataFile).string()};
    for (const std::string& data : given) {
      SCOPED_TRACE(data);
      fs::remove_all(work());
      fs::create_directory(work());
      const ProgramRun result = run(c.arguments + " " + data);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, expected.out);
      EXPECT_EQ(filesIn(work()), c.written);
      EXPECT_TRUE(readFile(work() / "model.lp") == expectedModel);
    }
  }
}

// The report page of the hand-made run folder (the folder's own optimum file beside its
// files): three layouts and a convergence line per replication, in the default file or the
// one given; an input that is missing ends the command with status 1, one line and no page.
TEST_F(CommandLine, ReportWritesThePageOfTheRunInTheWorkingFolder) {
  struct Case {
    std::string arguments;
    const char* removed;  // a file of the run taken away first
    int status;
    const char* page;     // the file that must hold the page; nullptr: none written
    const char* message;  // the start of the one line on standard error
  };
  const Case cases[] = {
      {"report", nullptr, 0, "Best_results.html", nullptr},
      {"report --out page.html --data ../data/run.txt", "DATA32_1.txt", 0, "page.html", nullptr},
      {"report --out=../page.html", nullptr, 0, "../page.html", nullptr},
      {"report --data ../data/run.txt", "Best_results.xls", 1, nullptr,
       "Best_results.xls: cannot be opened: No such file or directory"},
      {"report --out Replication_Seq_Cost.xls", nullptr, 1, nullptr,
       "Replication_Seq_Cost.xls: is an input of the page"},
  };
  const fs::path runFolder = fs::path(MLAYOUT_FIXTURES) / "report_run";
  fs::copy_file(runFolder / "DATA32_1.txt", data() / "run.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    fs::remove_all(work());
    fs::remove(work() / ".." / "page.html");
    fs::copy(runFolder, work());
    if (c.removed != nullptr) fs::remove(work() / c.removed);
    const std::string records = readFile(work() / "Replication_Seq_Cost.xls");
    const ProgramRun result = run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(work() / "Replication_Seq_Cost.xls"), records);
    if (c.page != nullptr) {
      EXPECT_EQ(result.err, "");
      const std::string page = readFile(work() / c.page);
      EXPECT_EQ(countOf(page, "<svg class=\"layout\""), 3);
      EXPECT_EQ(countOf(page, "<polyline class=\"current"), kReplicationsInRun);
      EXPECT_NE(page.find("proven optimum 321"), std::string::npos);
    } else {
      EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
      EXPECT_EQ(lineEnds(result.err), 1u) << result.err;
      EXPECT_FALSE(fs::exists(work() / "Best_results.html"));
    }
  }
}

// What a folder holds: every entry by name, a file with a digest of its bytes, a link with its
// target; but for the lock, which holds the pid of the last command, and the streams of the
// command run.
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name == "out.txt" || name == "err.txt") continue;
    if (name == ".mlayout.lock")
      contents[name] = "";
    else if (entry.is_symlink())
      contents[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      contents[name] = std::to_string(std::hash<std::string>{}(readFile(entry.path())));
    else
      contents[name] = "(folder)";
  }
  return contents;
}

// The page never goes over a file of the run: the page's inputs, the other result files, the
// scratch model, a batch run's console files, the optimum files the page reads and the lock,
// whether they are there or not; nor over the data file; nor through another name of one of
// them (a link, a hard link, another path). The command then writes nothing and says which
// file the name is.
TEST_F(CommandLine, ReportNeverWritesThePageOverAFileOfTheRun) {
  struct Case {
    std::string out;        // --out
    std::string arguments;  // the other arguments
    const char* removed;    // a file of the run taken away first
    std::string message;    // the one line on standard error
  };
  const std::string own = "; the page needs a file of its own\n";
  const std::string input = ": is an input of the page";
  const std::string result = ": is a file of the run";
  const std::string absolute = (work() / "console.txt").string();
  const Case cases[] = {
      {"Fitness_Time.xls", "", nullptr, "Fitness_Time.xls" + result + own},
      {"Best_results.xls", "", nullptr, "Best_results.xls" + input + own},
      {"Replication_Seq_Cost.xls", "", nullptr, "Replication_Seq_Cost.xls" + input + own},
      {"Search_trace.tsv", "", nullptr, "Search_trace.tsv" + input + own},
      {"DATA32_1.txt", "", nullptr, "DATA32_1.txt" + input + own},
      {"model.lp", "", nullptr, "model.lp" + result + own},
      {"console.txt", "", nullptr, "console.txt" + result + own},
      {"errors.txt", "", nullptr, "errors.txt" + result + own},
      {"optimum.txt", "", nullptr, "optimum.txt" + input + own},
      {"../optimum.txt", "", nullptr, "../optimum.txt" + input + own},
      {".mlayout.lock", "", nullptr, ".mlayout.lock: is the folder's lock file" + own},
      // By name, when the file is not there.
      {"model.lp", "", "model.lp", "model.lp" + result + own},
      {"Search_trace.tsv", "", "Search_trace.tsv", "Search_trace.tsv" + input + own},
      {"errors.txt", "", "errors.txt", "errors.txt" + result + own},
      // The data file elsewhere, by its name and through a hard link beside it.
      {"../data/run.txt", "--data ../data/run.txt", "DATA32_1.txt",
       "../data/run.txt" + input + own},
      {"../data/same.txt", "--data ../data/run.txt", "DATA32_1.txt",
       "../data/same.txt" + input + " (../data/run.txt)" + own},
      // Other names of the run's files.
      {"./Fitness_Time.xls", "", nullptr,
       "./Fitness_Time.xls" + result + " (Fitness_Time.xls)" + own},
      {absolute, "", nullptr, absolute + result + " (console.txt)" + own},
      {"link.html", "", nullptr, "link.html" + result + " (Fitness_Time.xls)" + own},
      {"../hard.html", "", nullptr, "../hard.html" + input + " (Best_results.xls)" + own},
      {"../alias/model.lp", "", "model.lp", "../alias/model.lp" + result + " (model.lp)" + own},
      {"../alias/errors.txt", "", nullptr, "../alias/errors.txt" + result + " (errors.txt)" + own},
  };
  const fs::path runFolder = fs::path(MLAYOUT_FIXTURES) / "report_run";
  for (const Case& c : cases) {
    SCOPED_TRACE("--out " + c.out + " " + c.arguments);
    fs::remove_all(work());
    fs::copy(runFolder, work());
    writeFile(work() / "Fitness_Time.xls", "0.52\t\n 0.48\t\n ");
    writeFile(work() / "model.lp", "\\ the last model\n");
    writeFile(work() / "console.txt", "the run's console\n");
    writeFile(work() / "errors.txt", "");
    writeFile(work() / ".mlayout.lock", "4242\n");
    fs::remove_all(data() / "run.txt");
    fs::remove_all(data() / "same.txt");
    fs::copy_file(runFolder / "DATA32_1.txt", data() / "run.txt");
    fs::create_hard_link(data() / "run.txt", data() / "same.txt");
    fs::create_symlink("Fitness_Time.xls", work() / "link.html");
    fs::remove_all(work() / ".." / "hard.html");
    fs::create_hard_link(work() / "Best_results.xls", work() / ".." / "hard.html");
    fs::remove_all(work() / ".." / "alias");
    fs::create_directory_symlink("work", work() / ".." / "alias");
    if (c.removed != nullptr) fs::remove(work() / c.removed);
    const auto before = contentsOf(work());
    const auto dataBefore = contentsOf(data());
    const auto rootBefore = contentsOf(work() / "..");

    const ProgramRun result = run("report --out " + shellQuoted(c.out) + " " + c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(contentsOf(work()), before);
    EXPECT_EQ(contentsOf(data()), dataBefore);
    EXPECT_EQ(contentsOf(work() / ".."), rootBefore);
  }
}

// A finished run kept read-only: with the page elsewhere the report neither takes the folder
// nor writes anything there; with the page in the folder it cannot take the folder's lock and
// writes nothing. The command runs as a user who cannot write there (as root: as nobody, since
// root writes anywhere).
TEST_F(CommandLine, ReportOfAReadOnlyRunFolderWritesThePageElsewhere) {
  const bool root = geteuid() == 0;
  const std::string asUser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  fs::copy(fs::path(MLAYOUT_FIXTURES) / "report_run", work(), fs::copy_options::recursive);
  const fs::path pages = work() / ".." / "pages";
  fs::create_directory(pages);
  const auto everyone = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
  fs::permissions(pages, everyone);
  fs::permissions(work() / "..", fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  for (const auto& entry : fs::directory_iterator(work()))
    fs::permissions(entry.path(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(work(), readOnly);
  const std::vector<std::string> files = filesIn(work());

  const ProgramRun elsewhere = run("report --out ../pages/page.html", "", {}, asUser);
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_EQ(elsewhere.out, "");
  EXPECT_EQ(elsewhere.err.find("lock"), std::string::npos) << elsewhere.err;
  EXPECT_EQ(countOf(readFile(pages / "page.html"), "<svg class=\"layout\""), 3);
  EXPECT_EQ(filesIn(work()), files);

  const ProgramRun here = run("report", "", {}, asUser);
  EXPECT_EQ(here.status, 1);
  EXPECT_EQ(here.out, "");
  EXPECT_EQ(here.err.rfind("mlayout report: " + work().string() + ": cannot lock the folder", 0),
            0u)
      << here.err;
  EXPECT_EQ(lineEnds(here.err), 1u) << here.err;
  EXPECT_EQ(filesIn(work()), files);

  fs::permissions(work(), fs::perms::owner_all);
}

// A folder another command holds: the report with its page in the folder is refused as every
// command that writes there. One with its page elsewhere writes nothing in the folder (its costs
// need no file there) and is made.
TEST_F(CommandLine, ReportInAFolderInUseIsRefused) {
  fs::copy(fs::path(MLAYOUT_FIXTURES) / "report_run", work(), fs::copy_options::recursive);
  const int holder = ::open((work() / ".mlayout.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(holder, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(holder, F_SETLK, &whole), 0);
  const std::vector<std::string> before = filesIn(work());
  const ProgramRun elsewhere = run("report --out ../page.html");
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_TRUE(fs::exists(work() / ".." / "page.html"));
  EXPECT_EQ(filesIn(work()), before);
  for (const std::string out : {"", " --out page.html"}) {
    SCOPED_TRACE("report" + out);
    const ProgramRun result = run("report" + out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "mlayout report: " + work().string() +
                              ": another mlayout is using this folder; wait for it to end or "
                              "work in another folder\n");
    EXPECT_FALSE(fs::exists(work() / "Best_results.html"));
    EXPECT_FALSE(fs::exists(work() / "page.html"));
  }
  ::close(holder);
}

TEST_F(CommandLine, OutputThatCannotBeWrittenEndsTheCommandWithStatusOneAndOneLine) {
  struct Case {
    std::string arguments;
    int status;
    const char* message;  // the one message on standard error
    const char* kept;     // a file that must be written all the same
  };
  const std::string plan = kPlan;
  const char* const full = ": cannot write standard output: No space left on device\n";
  const Case cases[] = {
      {"--help", 1, "mlayout", nullptr},
      {"--version", 1, "mlayout", nullptr},
      {"cost --help", 1, "mlayout", nullptr},
      {"cost --data ../data/example.txt " + plan, 1, "mlayout cost", "model.lp"},
      {"optimum --jobs 4 --data ../data/optimum.txt", 1, "mlayout optimum", nullptr},
      // The search prints on; its results are written all the same.
      {"--seed 2 --data ../data/small.txt", 1, "mlayout", "Best_results.xls"},
      // The model command prints nothing, so nothing fails.
      {"model --data ../data/example.txt " + plan, 0, nullptr, "model.lp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    fs::remove_all(work());
    fs::create_directory(work());
    const ProgramRun result = run(c.arguments, "/dev/full");
    EXPECT_EQ(result.status, c.status);
    if (c.message != nullptr) {
      // Once, at the end; the optimum's progress lines come before it.
      const std::string line = c.message + std::string(full);
      ASSERT_GE(result.err.size(), line.size()) << result.err;
      EXPECT_EQ(result.err.substr(result.err.size() - line.size()), line);
      EXPECT_EQ(result.err.find("standard output"), result.err.rfind("standard output"));
    } else {
      EXPECT_EQ(result.err, "");
    }
    if (c.kept != nullptr) {
      EXPECT_TRUE(fs::is_regular_file(work() / c.kept)) << c.kept;
    }
  }
}

}  // namespace
