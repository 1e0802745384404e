#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.h"

// examples/tuning as a researcher uses it: irace calls the target runner, which runs mlayout and
// hands back the run's best cost. The runner's own tests need no R; those that run irace skip,
// saying why, where R or its irace package is missing.

namespace fs = std::filesystem;

namespace {

const fs::path kTuningExample = MLAYOUT_TUNING_EXAMPLE;
// Records the arguments of every call, then runs the program built here.
const fs::path kRecordingMlayout = fs::path(MLAYOUT_FIXTURES) / "tuning" / "recording_mlayout.sh";
const char* const kInstance = "instances/train/6x6x4-tight-3.txt";

// A budget far below any real tuning: one race of four configurations, the defaults among them,
// on three instances.
const char* const kTinyBudget =
    "--max-experiments 12 --iterations 1 --first-test 2 --mu 2 --min-survival 1 --seed 1 "
    "--parallel 2";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The lowest cost among the records of a "Replication_Seq_Cost.xls": the lines "COST\t SECONDS\t
// EVALUATIONS\t " after each plan.
long long lowestRecordCost(const fs::path& file) {
  long long lowest = LLONG_MAX;
  for (const std::string& line : linesOf(readFile(file)))
    if (line.find("\t ") != std::string::npos) lowest = std::min(lowest, std::stoll(line));
  return lowest;
}

// The recorded call's words in brackets, as the recording stand-in writes them.
std::string bracketed(const std::string& words) {
  std::istringstream in(words);
  std::string word, line;
  while (in >> word) line += (line.empty() ? "[" : " [") + word + "]";
  return line;
}

// The program of R's irace package; empty, with the reason in `missing`, when there is none.
std::string iraceProgram(const fs::path& folder, std::string& missing) {
  const ProgramRun found =
      runInFolder(folder, "Rscript -e 'cat(system.file(\"bin\", \"irace\", package = \"irace\"))'",
                  "rscript-out.txt", "rscript-err.txt");
  if (found.status == 127)
    missing = "R is not installed (Debian: r-base-core)";
  else if (found.status != 0 || found.out.empty() || !fs::exists(found.out))
    missing = "R has no irace package (Debian: r-cran-irace)";
  return missing.empty() ? found.out : std::string();
}

// A copy of examples/tuning in a folder whose path holds blanks, quotes and characters the shell
// reads, as a project folder may. The runner's scratch folders go to tmp, which stays plain: R
// itself cannot clean up under such a TMPDIR.
class TuningExample : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("tuning-example");
    ASSERT_FALSE(root_.empty());
    const fs::path odd = root_ / "my tuning 'it''s' $HOME; (x) \"y\"";
    fs::create_directories(odd);
    tuning_ = odd / "tuning";
    fs::copy(kTuningExample, tuning_, fs::copy_options::recursive);
    for (const char* folder : {"tmp", "work"}) fs::create_directory(root_ / folder);
  }
  void TearDown() override { removeScratchFolder(root_); }

  // The environment of irace and the runner: the recording stand-in as mlayout.
  std::string environment() const {
    return "env TMPDIR=" + shellQuoted((root_ / "tmp").string()) +
           " MLAYOUT=" + shellQuoted(kRecordingMlayout.string()) +
           " MLAYOUT_PROGRAM=" + shellQuoted(MLAYOUT_BINARY) +
           " MLAYOUT_CALLS=" + shellQuoted((root_ / "calls.txt").string()) + " ";
  }

  // `runner` (target-runner or target-runner-time) as irace calls it: a shell command line with
  // the arguments as they are, unquoted; `change` (NAME=value words) after the usual environment.
  ProgramRun runner(const std::string& arguments, const std::string& runner = "target-runner",
                    const std::string& change = "") {
    return runInFolder(
        root_ / "work",
        environment() + change + " " + shellQuoted((tuning_ / runner).string()) + " " + arguments,
        root_ / "out.txt", root_ / "err.txt");
  }

  // `irace` on the scenario with the tiny budget and `options` (irace's own, shell words), run
  // in `execution` ("irace runs" beside the tuning folder), which keeps irace's files.
  ProgramRun runIrace(const std::string& irace, const fs::path& execution,
                      const std::string& options = "") const {
    fs::create_directory(execution);
    return runInFolder(execution,
                       environment() + shellQuoted(irace) + " --scenario " +
                           shellQuoted((tuning_ / "scenario.txt").string()) + " --exec-dir " +
                           shellQuoted(execution.string()) + " " + options + " " + kTinyBudget,
                       root_ / "irace-out.txt", root_ / "irace-err.txt");
  }

  // The calls recorded since the last time, read and forgotten.
  std::vector<std::string> takeCalls() {
    const std::vector<std::string> calls = linesOf(readFile(root_ / "calls.txt"));
    fs::remove(root_ / "calls.txt");
    return calls;
  }

  // The best cost of mlayout's own run with `arguments` in the work folder.
  long long bestCostOfRun(const std::string& arguments) {
    const fs::path folder = root_ / "work" / "run";
    fs::remove_all(folder);
    fs::create_directory(folder);
    const ProgramRun run =
        runInFolder(folder, shellQuoted(MLAYOUT_BINARY) + " " + arguments, "out.txt", "err.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    return lowestRecordCost(folder / "Replication_Seq_Cost.xls");
  }

  bool scratchFoldersRemoved() const { return fs::is_empty(root_ / "tmp"); }

  fs::path root_;
  fs::path tuning_;
};

// The instances and their lists are the ones make_instances.sh writes, byte for byte.
TEST_F(TuningExample, MakeInstancesWritesTheInstancesKept) {
  fs::remove_all(tuning_ / "instances");
  for (const char* list : {"train-instances.txt", "test-instances.txt"}) fs::remove(tuning_ / list);
  const ProgramRun made = runInFolder(root_ / "work",
                                      "MLAYOUT=" + shellQuoted(MLAYOUT_BINARY) + " bash " +
                                          shellQuoted((tuning_ / "make_instances.sh").string()),
                                      root_ / "out.txt", root_ / "err.txt");
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* list : {"train-instances.txt", "test-instances.txt"}) {
    SCOPED_TRACE(list);
    const std::string names = readFile(tuning_ / list);
    EXPECT_EQ(names, readFile(kTuningExample / list));
    EXPECT_EQ(linesOf(names).size(), 8u);
    for (const std::string& name : linesOf(names)) {
      SCOPED_TRACE(name);
      const std::string kept = readFile(kTuningExample / name);
      EXPECT_FALSE(kept.empty());
      EXPECT_TRUE(readFile(tuning_ / name) == kept);
    }
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(tuning_ / "instances"))
    if (entry.is_regular_file()) files.push_back(entry.path());
  EXPECT_EQ(files.size(), 16u);
}

TEST_F(TuningExample, RunnerPrintsTheBestCostOfTheRunAsIraceReadsIt) {
  struct Case {
    const char* name;
    std::string seed;      // as irace gives it
    std::string instance;  // as irace gives it
    const char* switches;  // the configuration's
    const char* runner;
    const char* mlayoutSeed;
  };
  const std::string absolute = (tuning_ / "instances" / "test" / "7x6x3-tight-1.txt").string();
  const Case cases[] = {
      {"the seed as it is", "7", kInstance, "--replications 2", "target-runner", "7"},
      {"a seed past 32 bits, modulo 2^32", "4294967303", kInstance, "--replications 2",
       "target-runner", "7"},
      {"a seed past 64 bits", "18446744073709551623", kInstance, "--replications 2",
       "target-runner", "7"},
      {"every switch", "3", kInstance,
       "--replications 2 --iterations 30 --rejections 7 --level-divisor 40 --move-failures 2",
       "target-runner", "3"},
      {"an absolute instance name", "3", shellQuoted(absolute), "--replications 2", "target-runner",
       "3"},
      {"cost and seconds for a time budget", "5", kInstance, "--replications 2",
       "target-runner-time", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun result =
        runner("12 4 " + c.seed + " " + c.instance + "   " + c.switches, c.runner);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::smatch output;
    const bool timed = std::string(c.runner) == "target-runner-time";
    ASSERT_TRUE(std::regex_match(result.out, output,
                                 std::regex(timed ? R"((\d+) \d+\.\d{6}\n)" : R"((\d+)\n)")))
        << result.out;

    const std::string data = c.instance == kInstance ? (tuning_ / kInstance).string() : absolute;
    const std::string options = std::string("--seed ") + c.mlayoutSeed +
                                " --quiet --evaluator direct --jobs 1 " + c.switches;
    const std::vector<std::string> calls = takeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "[--data] [" + data + "] " + bracketed(options));
    EXPECT_EQ(calls[1].rfind("[summary] [" + (root_ / "tmp" / "mlayout-tuning.").string(), 0), 0u)
        << calls[1];
    EXPECT_EQ(std::stoll(output[1]), bestCostOfRun("--data " + shellQuoted(data) + " " + options));
    EXPECT_TRUE(scratchFoldersRemoved());
  }
}

// A run that fails prints nothing irace could take for a cost: one line on standard error and a
// status other than 0.
TEST_F(TuningExample, RunnerFailsWithOneLineThatNamesTheRunAndWhy) {
  struct Case {
    const char* name;
    std::string arguments;
    int status;
    std::string message;  // the start of the one line on standard error
    bool runsMlayout;
    const char* change = "";  // of the environment
  };
  writeFile(tuning_ / "instances" / "broken.txt", "Distance between locations\nLOC\n1\t0\tx\n");
  const std::string broken = (tuning_ / "instances" / "broken.txt").string();
  const std::string instance = (tuning_ / kInstance).string();
  const Case cases[] = {
      {"fewer than four arguments", "1 2 3", 2,
       "usage: target-runner CONFIGURATION_ID INSTANCE_ID SEED INSTANCE [SWITCH...]", false},
      {"a seed that is no whole number", std::string("1 2 -5 ") + kInstance, 1,
       "target-runner: configuration 1, instance 2, seed -5: the seed is not a whole number: '-5'",
       false},
      // irace hands the name over unquoted: the shell splits it at the blank.
      {"an instance name with a blank", "1 2 5 instances/my instance.txt", 1,
       "target-runner: configuration 1, instance 2, seed 5: no instance file " +
           (tuning_ / "instances" / "my").string() +
           " (instance names must hold no blanks or shell characters)",
       false},
      {"no program at MLAYOUT", std::string("1 2 5 ") + kInstance, 1,
       "target-runner: configuration 1, instance 2, seed 5: no mlayout to run: put it on PATH or "
       "name it in MLAYOUT",
       false, "MLAYOUT=/nonexistent/mlayout"},
      {"a switch mlayout refuses", std::string("3 1 5 ") + kInstance + " --replications 0", 1,
       "target-runner: configuration 3, instance 1, seed 5: mlayout ended with status 2 on " +
           instance + ": mlayout: --replications: expected a whole number 1 to 100000, found '0'",
       true},
      {"an instance mlayout cannot read", "3 1 5 instances/broken.txt", 1,
       "target-runner: configuration 3, instance 1, seed 5: mlayout ended with status 1 on " +
           broken + ": " + broken + ":3: distances, row 1:",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun result = runner(c.arguments, "target-runner", c.change);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_EQ(takeCalls().size(), c.runsMlayout ? 1u : 0u);
    EXPECT_TRUE(scratchFoldersRemoved());
  }
}

// irace on the scenario with a tiny budget: it ends with configurations whose switches mlayout
// takes, having run mlayout through the runner once for every experiment it counts.
TEST_F(TuningExample, IraceTunesOnTheScenarioAndItsBestConfigurationRuns) {
  std::string missing;
  const std::string irace = iraceProgram(root_, missing);
  if (irace.empty()) GTEST_SKIP() << missing;
  const fs::path execution = tuning_.parent_path() / "irace runs";
  const ProgramRun tuned = runIrace(irace, execution);
  ASSERT_EQ(tuned.status, 0) << tuned.out << tuned.err;
  EXPECT_TRUE(fs::exists(execution / "irace.Rdata"));

  // "# Best configurations as commandlines ...", then one line per configuration: its number and
  // its switches.
  const std::vector<std::string> lines = linesOf(tuned.out);
  auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("# Best configurations as commandlines", 0) == 0;
  });
  ASSERT_NE(heading, lines.end()) << tuned.out;
  std::vector<std::string> best;
  for (auto line = heading + 1; line != lines.end() && !line->empty(); ++line)
    best.push_back(*line);
  ASSERT_FALSE(best.empty()) << tuned.out;

  // Every run of the budget went to mlayout with a training instance and a seed it takes.
  const std::string training = "[--data] [" + (tuning_ / "instances" / "train").string() + "/";
  const std::regex runCall(
      R"([^\]/]+\.txt\] \[--seed\] \[(\d+)\] \[--quiet\] \[--evaluator\] \[direct\] )"
      R"(\[--jobs\] \[1\]( \[--[a-z-]+\] \[\d+\])+)");
  int runs = 0;
  for (const std::string& call : takeCalls()) {
    if (call.rfind("[summary]", 0) == 0) continue;
    ASSERT_EQ(call.rfind(training, 0), 0u) << call;
    const std::string rest = call.substr(training.size());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(rest, match, runCall)) << call;
    EXPECT_LE(std::stoll(match[1]), 4294967295LL) << call;
    ++runs;
  }
  // As many as irace counts (12, the budget, unless its race ended sooner).
  int experiments = -1;
  for (const std::string& line : lines)
    if (line.rfind("# experimentsUsedSoFar: ", 0) == 0) experiments = std::stoi(line.substr(24));
  EXPECT_GT(runs, 0);
  EXPECT_EQ(runs, experiments);
  EXPECT_TRUE(scratchFoldersRemoved());

  // The best configuration as a user runs it, its switches as the run's settings.
  std::istringstream words(best.front());
  std::string id, name, value, settings;
  words >> id;
  std::string switches;
  while (words >> name >> value) {
    switches += " " + name + " " + value;
    settings += name.substr(2) + " " + value + "\n";
  }
  ASSERT_FALSE(switches.empty()) << best.front();
  const fs::path folder = root_ / "work" / "best";
  fs::create_directory(folder);
  const ProgramRun run = runInFolder(folder,
                                     shellQuoted(MLAYOUT_BINARY) + " --data " +
                                         shellQuoted((tuning_ / kInstance).string()) +
                                         " --seed 1 --quiet --evaluator direct --jobs 1" + switches,
                                     "out.txt", "err.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string written = readFile(folder / "Run_settings.txt");
  for (const std::string& setting : linesOf(settings))
    EXPECT_NE(written.find("\n" + setting + "\n"), std::string::npos) << written;
}

// A run that fails stops irace with an error that names the run and the runner's reason.
TEST_F(TuningExample, AFailedRunStopsIraceWithAnErrorNamingIt) {
  std::string missing;
  const std::string irace = iraceProgram(root_, missing);
  if (irace.empty()) GTEST_SKIP() << missing;
  writeFile(tuning_ / "instances" / "broken.txt", "Distance between locations\nLOC\n1\t0\tx\n");
  writeFile(tuning_ / "broken-instances.txt", "instances/broken.txt\n");
  const ProgramRun tuned = runIrace(
      irace, tuning_.parent_path() / "irace runs",
      "--train-instances-file " + shellQuoted((tuning_ / "broken-instances.txt").string()));
  EXPECT_NE(tuned.status, 0);
  const std::string broken = (tuning_ / "instances" / "broken.txt").string();
  EXPECT_NE(tuned.err.find("== irace =="), std::string::npos) << tuned.err;
  EXPECT_NE(tuned.err.find((tuning_ / "target-runner").string() + " "), std::string::npos)
      << tuned.err;
  EXPECT_NE(tuned.err.find(": mlayout ended with status 1 on " + broken + ": " + broken + ":3:"),
            std::string::npos)
      << tuned.err;
  EXPECT_EQ(tuned.out.find("# Best configurations"), std::string::npos) << tuned.out;
  EXPECT_TRUE(scratchFoldersRemoved());
}

}  // namespace
