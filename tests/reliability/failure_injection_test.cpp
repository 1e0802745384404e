#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "reliability/fault_runs.h"

// The program under faults of its working folder, its result files, its data file and its
// model file: each gives its message and status, and nothing already written is lost.

namespace {

using namespace fault_runs;

const fs::path kSmallData = fs::path(MLAYOUT_FIXTURES) / "run_small" / "DATA32_1.txt";
const std::vector<std::string> kIdentityPlan = {"0 1 2 3 4 5  0 1 2 3 4 5  0 1 2 3 4 5"};

Launch runWithSeed(const char* seed) { return Launch{{"--seed", seed}, false, 0}; }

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

struct StartupFault {
  const char* name;
  const char* blockedFile;  // made a folder; nullptr for none
  bool workFolderGone;
};

TEST(StartupFaults, ResultFileThatCannotBeCreatedStopsBeforeTheSearch) {
  const StartupFault cases[] = {
      {"time log is a folder", "Fitness_Time.xls", false},
      {"replication log is a folder", "Replication_Seq_Cost.xls", false},
      {"working folder is gone", nullptr, true},
  };
  for (const StartupFault& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    // A folder that is gone holds no data file either: the time log fails first.
    if (!c.workFolderGone) fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
    if (c.blockedFile != nullptr) fs::create_directory(scratch.work() / c.blockedFile);
    Launch launch = runWithSeed("1");
    launch.workFolderGone = c.workFolderGone;

    const Outcome outcome = scratch.run(launch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "Okuma Hatasi\n");
    EXPECT_EQ(outcome.console, "");
    for (const char* name : {"model.lp", "Best_results.xls"}) {
      EXPECT_FALSE(fs::exists(scratch.work() / name)) << name;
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

std::string withReplaced(std::string text, const std::string& after, const std::string& from,
                         const std::string& to) {
  const size_t at = text.find(from, text.find(after));
  return at == std::string::npos ? "" : text.replace(at, from.size(), to);
}

TEST(DataFaults, MalformedDataFileStopsBeforeAnyResultButTheTimeLog) {
  const std::string good = readFile(kSmallData);
  const DataFault cases[] = {
      {"truncated inside a transfer row", good.substr(0, good.find("\n8\t") + 6),
       "DATA32_1.txt:26: transfers, row 8: the file ends early", false},
      {"truncated inside a transfer row, earlier results kept",
       good.substr(0, good.find("\n8\t") + 6),
       "DATA32_1.txt:26: transfers, row 8: the file ends early", true},
      {"stray letter in a capability", withReplaced(good, "Machine capability", "\n3\t0\t0\t1", "\n3\t0\t0\tl"),
       "DATA32_1.txt:13: capabilities, row 3: expected a number, found 'l'", false},
      {"demand past 32 bits", withReplaced(good, "Product demand", "\n2\t10", "\n2\t2147483648"),
       "DATA32_1.txt:40: demands, row 2: number out of the 32-bit range: '2147483648'", true},
      {"capacity below 32 bits", withReplaced(good, "Minimum", "\n4\t0", "\n4\t-2147483649"),
       "DATA32_1.txt:63: lower capacities, row 4: number out of the 32-bit range: '-2147483649'",
       false},
      {"distance that lets a plan's cost pass 32 bits",
       withReplaced(good, "Distance", "\t20\t30\n", "\t20\t2147483647\n"),
       "DATA32_1.txt: a plan's cost could exceed 2147483647: its bound is 45097159587 = 21 (total "
       "transfer) x 2147483787 (largest cost per unit of flow) + 2 x 30 (rearrangement costs)",
       true},
  };
  for (const DataFault& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.text.empty());
    Scratch scratch;
    writeFile(scratch.work() / "DATA32_1.txt", c.text);
    const char* earlier[] = {"Replication_Seq_Cost.xls", "Best_results.xls", "model.lp"};
    if (c.earlierResults) {
      writeFile(scratch.work() / "Fitness_Time.xls", "0.50\t\n ");
      for (const char* name : earlier) writeFile(scratch.work() / name, std::string("earlier ") + name);
    }

    const Outcome outcome = scratch.run(runWithSeed("1"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, std::string(c.message) + "\n");
    EXPECT_EQ(outcome.console, "");
    // Only the time log was touched: emptied before the data file is read.
    EXPECT_EQ(readFile(scratch.work() / "Fitness_Time.xls"), "");
    EXPECT_TRUE(fs::exists(scratch.work() / "Fitness_Time.xls"));
    for (const char* name : earlier) {
      SCOPED_TRACE(name);
      if (c.earlierResults) {
        EXPECT_EQ(readFile(scratch.work() / name), std::string("earlier ") + name);
      } else {
        EXPECT_FALSE(fs::exists(scratch.work() / name));
      }
    }
  }
}

// The data file is a link to an endless device: the run reads no more than a data file can
// hold, says so and exits, instead of filling the memory until it is killed.
TEST(DataFaults, EndlessDataFileIsRefusedWithoutEndingBySignal) {
  for (const char* device : {"/dev/zero", "/dev/urandom"}) {
    SCOPED_TRACE(device);
    Scratch scratch;
    fs::create_symlink(device, scratch.work() / "DATA32_1.txt");
    const Outcome outcome = scratch.run(runWithSeed("1"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors,
              "DATA32_1.txt: the data file is larger than 1048576 bytes; it is not read\n");
    EXPECT_EQ(outcome.console, "");
  }
}

// Every evaluation of the run finds a folder where its model file belongs: each period says so,
// no model is read, every plan costs 2147483647, and all ten replications still run.
TEST(ModelFileFaults, ModelFileThatCannotBeCreatedFailsEachEvaluationAndTheRunGoesOn) {
  Scratch scratch;
  fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
  fs::create_directory(scratch.work() / "model.lp");

  const Outcome outcome = scratch.run(runWithSeed("2"));
  EXPECT_EQ(countOf(outcome.console, " IS COMMENCING\n"), 10u);
  EXPECT_EQ(countOf(outcome.console, "INITCost= 2147483647\n"), 10u);
  EXPECT_NE(outcome.console.find("CODE TERMINATED CHECK THE RESULTS\n"), std::string::npos);
  EXPECT_EQ(outcome.console.find("alg_best_fitness"), std::string::npos);
  EXPECT_EQ(outcome.errors.find("CPXreadprob failed."), std::string::npos);
  EXPECT_EQ(outcome.errors.find("CPXmipopt failed."), std::string::npos);

  const std::vector<std::string> records =
      splitLines(readFile(scratch.work() / "Replication_Seq_Cost.xls"));
  ASSERT_EQ(records.size(), 60u);
  static const std::regex summary(R"(2147483647\t \d+\.\d\d\t (\d+)\t )");
  size_t evaluations = 0;
  for (size_t r = 0; r < 10; ++r) {
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(records[6 * r + 4], fields, summary)) << records[6 * r + 4];
    evaluations += std::stoul(fields[1]);
  }
  ASSERT_GT(evaluations, 10u);
  for (int s = 0; s < 3; ++s) {
    const std::string message = "period " + std::to_string(s) +
                                " has no objective value: model.lp could not be written; the "
                                "plan costs 2147483647\n";
    EXPECT_EQ(countOf(outcome.errors, message), evaluations) << message;
  }
  // One line per evaluation and period, and one for the final report's model.
  EXPECT_EQ(countOf(outcome.errors, "model.lp: cannot create the model file: Is a directory\n"),
            3 * evaluations + 1);
  EXPECT_TRUE(isFolder(scratch.work() / "model.lp"));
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
            "2147483647\nrearrangement 0\nperiod 0 none\nperiod 1 none\nperiod 2 none\n");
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
  signal(SIGPIPE, SIG_IGN);
  std::string expected;
  {
    Scratch plain;
    fs::copy_file(kSmallData, plain.work() / "DATA32_1.txt");
    const Outcome outcome = plain.run(costOf(kIdentityPlan));
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    expected = outcome.console;
  }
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
  EXPECT_EQ(outcome.console, "2147483647\n" + plainLines[1] + "\n" + plainLines[2] +
                                 "\nperiod 1 none\n" + plainLines[4] + "\n");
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

}  // namespace
