#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "reliability/fault_runs.h"
#include "support/scoped_state.h"

// The program under faults of its working folder, its result files, its data file and its
// model file: each gives its message and status, and nothing already written is lost.

namespace {

using namespace fault_runs;

const fs::path kSmallData = fs::path(MLAYOUT_FIXTURES) / "run_small" / "DATA32_1.txt";
const std::vector<std::string> kIdentityPlan = {"0 1 2 3 4 5  0 1 2 3 4 5  0 1 2 3 4 5"};

Launch runWithSeed(const char* seed) { return Launch{{"--seed", seed}, false, 0, ""}; }

Launch costOf(const std::vector<std::string>& plan) {
  Launch launch;
  launch.arguments = {"cost"};
  launch.arguments.insert(launch.arguments.end(), plan.begin(), plan.end());
  return launch;
}

bool isFolder(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

// Three plan lines whose rows are permutations of the machines.
bool isPermutationListing(const std::vector<std::string>& lines, size_t at) {
  static const std::regex row(R"(([0-5]\t){6})");
  for (size_t n = at; n < at + 3; ++n) {
    if (n >= lines.size() || !std::regex_match(lines[n], row)) return false;
    std::string digits;
    for (char c : lines[n])
      if (c != '\t') digits += c;
    std::sort(digits.begin(), digits.end());
    if (digits != "012345") return false;
  }
  return true;
}

const char* const kLinkRefused = "it is a symbolic link, and files are never written through links";

// Names that a command may never write through: a link to "target.txt" stands in their place.
void plantLink(const fs::path& folder, const char* name) {
  writeFile(folder / "target.txt", "the target\n");
  fs::create_symlink("target.txt", folder / name);
}

// What `cost` of the identity plan prints on the small instance in a folder of its own; empty
// when it failed.
std::string plainCostConsole() {
  Scratch plain;
  fs::copy_file(kSmallData, plain.work() / "DATA32_1.txt");
  const Outcome outcome = plain.run(costOf(kIdentityPlan));
  return outcome.status == 0 ? outcome.console : "";
}

struct StartupFault {
  const char* name;
  const char* blockedFile;  // a folder or a link in its place; nullptr for none
  bool byLink;
  bool workFolderGone;
  std::string errors;
};

TEST(StartupFaults, ResultFileThatCannotBeCreatedStopsBeforeTheSearch) {
  const std::string timeLog = "Okuma Hatasi\nFitness_Time.xls: cannot create the result file: ";
  const std::string records =
      "Okuma Hatasi\nReplication_Seq_Cost.xls: cannot create the result file: ";
  const StartupFault cases[] = {
      {"time log is a folder", "Fitness_Time.xls", false, false, timeLog + "Is a directory\n"},
      {"time log is a link", "Fitness_Time.xls", true, false, timeLog + kLinkRefused + "\n"},
      {"replication log is a folder", "Replication_Seq_Cost.xls", false, false,
       records + "Is a directory\n"},
      {"replication log is a link", "Replication_Seq_Cost.xls", true, false,
       records + kLinkRefused + "\n"},
      // The data file, read first, lies elsewhere; not even the lock file can be made there.
      {"working folder is gone", nullptr, false, true,
       "mlayout: .: cannot lock the folder through '.mlayout.lock' (No such file or directory)\n"},
  };
  for (const StartupFault& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    // A folder that is about to go must be empty.
    if (!c.workFolderGone) fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
    if (c.blockedFile != nullptr && c.byLink) plantLink(scratch.work(), c.blockedFile);
    if (c.blockedFile != nullptr && !c.byLink) fs::create_directory(scratch.work() / c.blockedFile);
    Launch launch = runWithSeed("1");
    launch.workFolderGone = c.workFolderGone;
    if (c.workFolderGone)
      launch.arguments.insert(launch.arguments.end(), {"--data", kSmallData.string()});

    const Outcome outcome = scratch.run(launch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.console, "");
    for (const char* name : {"model.lp", "Best_results.xls"}) {
      EXPECT_FALSE(fs::exists(scratch.work() / name)) << name;
    }
    if (c.byLink) {
      EXPECT_EQ(readFile(scratch.work() / "target.txt"), "the target\n");
    }
    if (c.blockedFile != nullptr && std::string(c.blockedFile) == "Replication_Seq_Cost.xls") {
      // The time log was emptied first, and no evaluation has run.
      EXPECT_EQ(readFile(scratch.work() / "Fitness_Time.xls"), "");
    }
  }
}

// Once the first replication record is in the file, the file is moved aside and a folder takes
// its name: the next record cannot be appended.
TEST(RunFaults, ReplicationLogLostDuringTheRunStopsTheRunAndKeepsEarlierRecords) {
  Scratch scratch;
  fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
  const fs::path log = scratch.work() / "Replication_Seq_Cost.xls";
  const fs::path kept = scratch.root() / "kept.xls";

  const pid_t pid = scratch.start(runWithSeed("3"));
  ASSERT_GT(pid, 0);
  bool moved = false;
  while (!moved && !Scratch::ended(pid)) {
    struct stat status {};
    if (stat(log.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
      fs::rename(log, kept);
      fs::create_directory(log);
      moved = true;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  const Outcome outcome = scratch.finish(pid);
  ASSERT_TRUE(moved) << "the run ended before its first record";

  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.errors.find("Yazma Hatasi\n"), std::string::npos) << outcome.errors;
  // The replication whose record failed is the last one reported, without its closing line.
  const size_t finished = countOf(outcome.console, "MILP TOOK ");
  const size_t started = countOf(outcome.console, " IS COMMENCING\n");
  ASSERT_GE(finished, 1u);
  EXPECT_EQ(started, finished + 1);
  const std::vector<std::string> console = splitLines(outcome.console);
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back().rfind("Replication " + std::to_string(started) + " took ", 0), 0u)
      << console.back();
  EXPECT_EQ(outcome.console.find("Best Cost="), std::string::npos);
  EXPECT_FALSE(fs::exists(scratch.work() / "Best_results.xls"));

  // The records written before the fault are whole: one per finished replication, with the
  // cost the console gave it.
  const std::vector<std::string> records = splitLines(readFile(kept));
  ASSERT_EQ(records.size(), 6 * finished);
  std::vector<int> consoleCosts;
  static const std::regex costLine(R"(Replication Cost= +(-?\d+))");
  for (const std::string& line : console) {
    std::smatch cost;
    if (std::regex_match(line, cost, costLine)) consoleCosts.push_back(std::stoi(cost[1]));
  }
  static const std::regex summary(R"((-?\d+)\t \d+\.\d\d\t \d+\t )");
  for (size_t r = 0; r < finished; ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1));
    EXPECT_TRUE(isPermutationListing(records, 6 * r));
    EXPECT_EQ(records[6 * r + 3], "");
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(records[6 * r + 4], fields, summary)) << records[6 * r + 4];
    EXPECT_EQ(std::stoi(fields[1]), consoleCosts.at(r));
    EXPECT_EQ(records[6 * r + 5], "");
  }
  EXPECT_TRUE(isFolder(log));
}

struct DataFault {
  const char* name;
  std::string text;
  const char* message;
  bool earlierResults;  // result files of an earlier run lie in the folder
};

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string withReplaced(std::string text, const std::string& after, const std::string& from,
                         const std::string& to) {
  const size_t at = text.find(from, text.find(after));
  return at == std::string::npos ? "" : text.replace(at, from.size(), to);
}

TEST(DataFaults, RefusedDataFileLeavesEveryFileAsItWas) {
  const std::string good = readFile(kSmallData);
  const DataFault cases[] = {
      {"truncated inside a transfer row", good.substr(0, good.find("\n8\t") + 6),
       "DATA32_1.txt:26: transfers, row 8: the file ends early", false},
      {"truncated inside a transfer row, earlier results kept",
       good.substr(0, good.find("\n8\t") + 6),
       "DATA32_1.txt:26: transfers, row 8: the file ends early", true},
      {"stray letter in a capability",
       withReplaced(good, "Machine capability", "\n3\t0\t0\t1", "\n3\t0\t0\tl"),
       "DATA32_1.txt:13: capabilities, row 3: expected a number, found 'l'", false},
      {"demand past 32 bits", withReplaced(good, "Product demand", "\n2\t10", "\n2\t2147483648"),
       "DATA32_1.txt:40: demands, row 2: number out of the 32-bit range: '2147483648'", true},
      {"capacity below 32 bits", withReplaced(good, "Minimum", "\n4\t0", "\n4\t-2147483649"),
       "DATA32_1.txt:63: lower capacities, row 4: number out of the 32-bit range: '-2147483649'",
       false},
      {"distance that lets a plan's cost pass 32 bits",
       withReplaced(good, "Distance", "\t20\t30\n", "\t20\t2147483647\n"),
       "DATA32_1.txt: a plan's cost could exceed 2147483647: its bound is 30064777698 = 14 "
       "(largest flow between two machines, summed over the periods) x 2147484117 (sum of the "
       "distances) + 2 x 30 (rearrangement costs)",
       true},
  };
  for (const DataFault& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.text.empty());
    Scratch scratch;
    writeFile(scratch.work() / "DATA32_1.txt", c.text);
    const char* const earlier[] = {"Fitness_Time.xls", "Replication_Seq_Cost.xls",
                                   "Best_results.xls", "model.lp"};
    if (c.earlierResults) {
      for (const char* name : earlier)
        writeFile(scratch.work() / name, std::string("earlier ") + name);
    }

    const Outcome outcome = scratch.run(runWithSeed("1"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, std::string(c.message) + "\n");
    EXPECT_EQ(outcome.console, "");
    // The data file is refused before the folder is taken and before any result file is
    // created or emptied: the folder holds what it held, byte for byte, and no lock file.
    std::vector<std::string> expected = {"DATA32_1.txt"};
    if (c.earlierResults) expected.insert(expected.end(), std::begin(earlier), std::end(earlier));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(scratch.work()), expected);
    for (const char* name : earlier) {
      SCOPED_TRACE(name);
      if (c.earlierResults) {
        EXPECT_EQ(readFile(scratch.work() / name), std::string("earlier ") + name);
      }
    }
    EXPECT_EQ(readFile(scratch.work() / "DATA32_1.txt"), c.text);
  }
}

// The data file is a link to an endless device: every command reads no more than a data file
// can hold, says so and exits, instead of filling the memory until it is killed. The data file
// is read before the folder is taken: nothing is left beside it, not even the lock file.
TEST(DataFaults, EndlessDataFileIsRefusedWithoutEndingBySignal) {
  const std::vector<std::string> plan = kIdentityPlan;
  std::vector<std::string> model = {"model"};
  model.insert(model.end(), plan.begin(), plan.end());
  const struct {
    const char* name;
    Launch launch;
  } commands[] = {
      {"the run", runWithSeed("1")},
      {"cost", costOf(plan)},
      {"model", Launch{model, false, 0, ""}},
      {"optimum", Launch{{"optimum", "--jobs", "2"}, false, 0, ""}},
  };
  for (const char* device : {"/dev/zero", "/dev/urandom"}) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(device) + ", " + command.name);
      Scratch scratch;
      fs::create_symlink(device, scratch.work() / "DATA32_1.txt");
      const Outcome outcome = scratch.run(command.launch);
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.errors,
                "DATA32_1.txt: the data file is larger than 1048576 bytes; it is not read\n");
      EXPECT_EQ(outcome.console, "");
      EXPECT_EQ(namesIn(scratch.work()), std::vector<std::string>{"DATA32_1.txt"});
    }
  }
}

// "model.lp" cannot be created, or is a link, whose target is never written: the run stops at
// its first evaluation with the writer's one line; `cost` reports each period and `model` its
// one line, both with status 1.
TEST(ModelFileFaults, ModelFileThatCannotBeCreatedStopsTheRunAtItsFirstEvaluation) {
  const struct {
    const char* name;
    void (*block)(const fs::path& work);
    const char* reason;
  } blocks[] = {
      {"a folder", [](const fs::path& work) { fs::create_directory(work / "model.lp"); },
       "Is a directory"},
      {"a link", [](const fs::path& work) { plantLink(work, "model.lp"); }, kLinkRefused},
      {"a dangling link",
       [](const fs::path& work) { fs::create_symlink("missing_target", work / "model.lp"); },
       kLinkRefused},
  };
  std::vector<std::string> model = {"model"};
  model.insert(model.end(), kIdentityPlan.begin(), kIdentityPlan.end());
  const struct {
    const char* name;
    Launch launch;
    const char* console;
    size_t writerLines;  // the writer's line, once per model it tried
    size_t periodLines;  // "period S has no objective value: model.lp could not be written"
  } commands[] = {
      {"the run", runWithSeed("2"), "REPLICATION 1 IS COMMENCING\n", 1, 0},
      {"cost", costOf(kIdentityPlan),
       "none\nrearrangement 0\nperiod 0 none\nperiod 1 none\nperiod 2 none\n", 3, 3},
      {"model", Launch{model, false, 0, ""}, "", 1, 0},
  };
  for (const auto& block : blocks) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(block.name) + ", " + command.name);
      Scratch scratch;
      fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
      block.block(scratch.work());
      const Outcome outcome = scratch.run(command.launch);
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.console, command.console);
      const std::string writerLine =
          std::string("model.lp: cannot create the model file: ") + block.reason + "\n";
      EXPECT_EQ(countOf(outcome.errors, writerLine), command.writerLines) << outcome.errors;
      EXPECT_EQ(countOf(outcome.errors, "has no objective value: model.lp could not be written"),
                command.periodLines);
      EXPECT_EQ(countOf(outcome.errors, "\n"), command.writerLines + command.periodLines);
      EXPECT_FALSE(fs::exists(scratch.work() / "missing_target"));
      if (fs::exists(scratch.work() / "target.txt")) {
        EXPECT_EQ(readFile(scratch.work() / "target.txt"), "the target\n");
      }
      if (std::string(command.name) == "the run") {
        // Created at start-up; no evaluation was logged, no replication ended.
        EXPECT_EQ(readFile(scratch.work() / "Fitness_Time.xls"), "");
        EXPECT_EQ(readFile(scratch.work() / "Replication_Seq_Cost.xls"), "");
        EXPECT_FALSE(fs::exists(scratch.work() / "Best_results.xls"));
      }
    }
  }
}

// A model file of an earlier solve lies in the folder, and every new model outgrows the file
// size limit: the earlier model is neither solved nor left behind.
TEST(ModelFileFaults, ModelFileThatCannotBeWrittenInFullIsNeverSolvedNorLeftStale) {
  Scratch scratch;
  fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
  writeFile(scratch.work() / "model.lp", "MINIMIZE\n obj: 7\nEND");
  Launch launch = costOf(kIdentityPlan);
  launch.fileSizeLimit = 64 * 1024;

  const Outcome outcome = scratch.run(launch);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.console,
            "none\nrearrangement 0\nperiod 0 none\nperiod 1 none\nperiod 2 none\n");
  for (int s = 0; s < 3; ++s) {
    EXPECT_NE(outcome.errors.find("period " + std::to_string(s) +
                                  " has no objective value: model.lp could not be written"),
              std::string::npos)
        << outcome.errors;
  }
  EXPECT_EQ(countOf(outcome.errors, "model.lp: cannot write the model file: File too large"), 3u)
      << outcome.errors;
  EXPECT_EQ(outcome.errors.find("CPXreadprob failed."), std::string::npos);
  EXPECT_FALSE(fs::exists(scratch.work() / "model.lp"));
}

// "model.lp" is a named pipe: the test takes each model the evaluation writes and hands back,
// for period 1 only, a text the solver stand-in cannot read. That period reports the reader's
// line and "CPXreadprob failed.", the other two are solved from the models as written.
TEST(ModelFileFaults, UnreadableModelIsReportedWithItsLineAndCostsTheMaximum) {
  const ScopedSignalDisposition noPipeSignal(SIGPIPE, SIG_IGN);
  const std::string expected = plainCostConsole();
  ASSERT_FALSE(expected.empty());
  const std::vector<std::string> plainLines = splitLines(expected);
  ASSERT_EQ(plainLines.size(), 5u);

  Scratch scratch;
  fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
  const fs::path pipe = scratch.work() / "model.lp";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::string unreadable = "MINIMIZE\n+ 2 x\n+ 3 y >= 1\nEND";

  const pid_t pid = scratch.start(costOf(kIdentityPlan));
  ASSERT_GT(pid, 0);
  std::string written[3];
  bool served = true;
  for (int s = 0; s < 3 && served; ++s) {
    served = receiveThroughPipe(pipe, pid, written[s]) &&
             sendThroughPipe(pipe, pid, s == 1 ? unreadable : written[s]);
  }
  const Outcome outcome = scratch.finish(pid);
  ASSERT_TRUE(served) << outcome.errors;

  for (const std::string& model : written) {
    EXPECT_EQ(model.rfind("MINIMIZE\n", 0), 0u);
    EXPECT_EQ(model.size() >= 3 ? model.substr(model.size() - 3) : model, "END");
  }
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.console, "none\n" + plainLines[1] + "\n" + plainLines[2] + "\nperiod 1 none\n" +
                                 plainLines[4] + "\n");
  const std::vector<std::string> errors = splitLines(outcome.errors);
  EXPECT_EQ(countOf(outcome.errors, "CPXreadprob failed.\n"), 1u) << outcome.errors;
  ASSERT_GE(errors.size(), 2u) << outcome.errors;
  EXPECT_EQ(errors[0].rfind("model.lp:3: ", 0), 0u) << errors[0];
  EXPECT_GT(errors[0].size(), std::string("model.lp:3: ").size());
  EXPECT_EQ(errors[1], "CPXreadprob failed.");
  EXPECT_NE(outcome.errors.find("period 1 has no objective value: the model could not be read"),
            std::string::npos)
      << outcome.errors;
  for (int s : {0, 2})
    EXPECT_EQ(outcome.errors.find("period " + std::to_string(s) + " has no"), std::string::npos);
}

// At the end of a complete run "Best_results.xls" is a link: the report is refused with its
// message and the file's line, the link and its target stay as they were, and the run ends with
// status 1 after its ten replications.
TEST(RunFaults, BestResultsLinkIsRefusedAtTheEndOfTheRun) {
  Scratch scratch;
  fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
  plantLink(scratch.work(), "Best_results.xls");

  const Outcome outcome = scratch.run(runWithSeed("2"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, std::string("Okuma Hatasi\nBest_results.xls: cannot create the result "
                                        "file: ") +
                                kLinkRefused + "\n");
  EXPECT_EQ(countOf(outcome.console, "MILP TOOK "), 10u);
  EXPECT_NE(outcome.console.find("Best Cost= report failed\nCODE TERMINATED CHECK THE RESULTS\n"),
            std::string::npos);
  EXPECT_EQ(splitLines(readFile(scratch.work() / "Replication_Seq_Cost.xls")).size(), 60u);
  EXPECT_TRUE(fs::is_symlink(scratch.work() / "Best_results.xls"));
  EXPECT_EQ(readFile(scratch.work() / "target.txt"), "the target\n");
}

// A command holds its working folder for its whole life. The first one here, a `cost`, has read
// its data and taken the folder, and waits at its first model file (a named pipe). Every
// command that writes in the folder is then refused with one line naming the folder and the
// holder, and writes nothing; `optimum`, which writes nothing there, runs. The first one then
// has its models taken and handed back as written, and gives what it gives alone.
TEST(BusyFolder, ASecondCommandIsRefusedAndTheFirstGoesOnUnharmed) {
  const ScopedSignalDisposition noPipeSignal(SIGPIPE, SIG_IGN);
  const std::string expected = plainCostConsole();
  ASSERT_FALSE(expected.empty());

  Scratch scratch;
  fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
  const fs::path pipe = scratch.work() / "model.lp";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const char* const earlier[] = {"Fitness_Time.xls", "Replication_Seq_Cost.xls",
                                 "Best_results.xls"};
  for (const char* name : earlier) writeFile(scratch.work() / name, std::string("earlier ") + name);

  Launch first = costOf(kIdentityPlan);
  first.streams = "first-";
  const pid_t pid = scratch.start(first);
  ASSERT_GT(pid, 0);
  // The lock file names the process that holds the folder.
  const fs::path lock = scratch.work() / ".mlayout.lock";
  const std::string pidLine = std::to_string(pid) + "\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (readFile(lock) != pidLine && !Scratch::ended(pid) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(readFile(lock), pidLine);

  const std::string busy = ": " + fs::canonical(scratch.work()).string() +
                           ": another mlayout (pid " + std::to_string(pid) +
                           ") is using this folder; wait for it to end or work in another folder\n";
  std::vector<std::string> model = {"model"};
  model.insert(model.end(), kIdentityPlan.begin(), kIdentityPlan.end());
  const struct {
    const char* name;
    Launch launch;
  } seconds[] = {
      {"mlayout", runWithSeed("1")},
      {"mlayout cost", costOf(kIdentityPlan)},
      {"mlayout model", Launch{model, false, 0, ""}},
  };
  for (const auto& second : seconds) {
    SCOPED_TRACE(second.name);
    Launch launch = second.launch;
    launch.streams = "second-";
    // One that wrote its model before it took the folder would wait at the pipe: it is ended
    // after a minute.
    const Outcome outcome = scratch.run(launch, 60);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, second.name + busy);
    EXPECT_EQ(outcome.console, "");
  }
  {
    SCOPED_TRACE("optimum");
    const Launch optimum{{"optimum", "--jobs", "2", "--data",
                          (fs::path(MLAYOUT_FIXTURES) / "optimum_small.txt").string()},
                         false,
                         0,
                         "second-"};
    const Outcome outcome = scratch.run(optimum, 300);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.console.rfind("optimum ", 0), 0u) << outcome.console;
  }
  EXPECT_EQ(namesIn(scratch.work()),
            (std::vector<std::string>{".mlayout.lock", "Best_results.xls", "DATA32_1.txt",
                                      "Fitness_Time.xls", "Replication_Seq_Cost.xls", "model.lp"}));
  for (const char* name : earlier)
    EXPECT_EQ(readFile(scratch.work() / name), std::string("earlier ") + name) << name;
  EXPECT_EQ(readFile(lock), pidLine);
  EXPECT_FALSE(Scratch::ended(pid));

  bool served = true;
  for (int s = 0; s < 3 && served; ++s) {
    std::string written;
    served = receiveThroughPipe(pipe, pid, written) && sendThroughPipe(pipe, pid, written);
  }
  const Outcome outcome = scratch.finish(pid, 600, "first-");
  ASSERT_TRUE(served) << outcome.errors;
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(outcome.console, expected);

  // The folder is free again once its holder has ended.
  fs::remove(pipe);
  Launch again = costOf(kIdentityPlan);
  again.arguments.insert(again.arguments.begin() + 1, {"--data", kSmallData.string()});
  const Outcome freed = scratch.run(again);
  EXPECT_EQ(freed.status, 0) << freed.errors;
  EXPECT_EQ(freed.console, expected);
}

}  // namespace
