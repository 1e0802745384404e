#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program_start.h"
#include "support/run_output.h"
#include "support/test_files.h"

// The whole program, run as a user runs it: in a working folder holding the data file, with
// standard input at its end.

namespace {

namespace fs = std::filesystem;

const fs::path kSmallData = fs::path(MLAYOUT_FIXTURES) / "run_small" / "DATA32_1.txt";

// A scratch folder holding the working folder "work" and the captured streams.
class Scratch {
 public:
  Scratch() : root_(makeScratchFolder("mlayout-e2e")) { fs::create_directory(work()); }
  ~Scratch() { removeScratchFolder(root_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path work() const { return root_ / "work"; }

  ProgramRun run(const std::string& arguments, const std::string& environment = "") const {
    return runInFolder(work(), environment + " " + shellQuoted(MLAYOUT_BINARY) + " " + arguments,
                       root_ / "stdout", root_ / "stderr");
  }

 private:
  fs::path root_;
};

// One record of "Replication_Seq_Cost.xls".
struct ReplicationRecord {
  std::vector<std::string> planLines;
  int cost;
  int evaluations;
};

std::string resultFile(const Scratch& scratch, const char* name) {
  return readFile(scratch.work() / name);
}

const std::regex kPlanLine(R"(([0-5]\t){6})");
const std::regex kRecordSummary(R"((-?\d+)\t (\d+\.\d\d)\t (\d+)\t )");

// The ten records of a complete run's "Replication_Seq_Cost.xls", each a plan listing, then
// cost, seconds and evaluations, then an empty line; empty when the file is not of that form.
std::vector<ReplicationRecord> recordsOf(const Scratch& scratch) {
  const std::vector<std::string> lines =
      splitLines(resultFile(scratch, "Replication_Seq_Cost.xls"));
  if (lines.size() != 60) return {};
  std::vector<ReplicationRecord> records;
  for (size_t at = 0; at < lines.size(); at += 6) {
    std::smatch fields;
    if (!std::regex_match(lines[at + 4], fields, kRecordSummary)) return {};
    records.push_back({std::vector<std::string>(lines.begin() + at, lines.begin() + at + 3),
                       std::stoi(fields[1]), std::stoi(fields[3])});
  }
  return records;
}

// The counts of the statistics lines asked for by the environment: solved, cached, ahead.
std::vector<long long> solverCounts(const ProgramRun& run) {
  const std::regex stats(R"(solver stats: solved (\d+) cached (\d+)\n)"
                         R"(solver stats: ahead (\d+) worker peak \d+ kB own peak \d+ kB\n)");
  std::smatch counts;
  if (!std::regex_search(run.err, counts, stats)) {
    ADD_FAILURE() << "no statistics lines in: " << run.err;
    return {0, 0, 0};
  }
  return {std::stoll(counts[1]), std::stoll(counts[2]), std::stoll(counts[3])};
}

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// One line of "Search_trace.tsv".
struct TraceLine {
  int replication, iteration, level, current, neighbour, accepted, best;
};

// The report page of a run folder: three layouts and, with a trace, one convergence line per
// replication.
void checkReportPage(const Scratch& scratch, const std::string& dataOption, int convergenceLines) {
  const ProgramRun report = scratch.run("report " + dataOption);
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.out, "");
  EXPECT_EQ(report.err, "");
  const std::string page = resultFile(scratch, "Best_results.html");
  EXPECT_EQ(countOf(page, "<svg class=\"layout\""), 3);
  EXPECT_EQ(countOf(page, "<polyline class=\"current"), convergenceLines);
}

// Two complete runs of one seed on the small instance, made once for the whole suite as each
// takes seconds; each test checks one property of them. The first run ("alone") reads the data
// as DATA32_1.txt in its working folder and solves every model in its one process (--jobs 1).
// The second ("ahead") reads it through --data from another folder, has four workers solve
// ahead, which the test hook makes end themselves every 40 models (each time another takes its
// place and the run solves that model itself), and writes the search trace. The two run side by
// side. CTest runs this suite in one process (tests/app/CMakeLists.txt).
class CompleteRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    alone_ = new Scratch;
    ahead_ = new Scratch;
    fs::copy_file(kSmallData, alone_->work() / "DATA32_1.txt");
    fs::create_directory(ahead_->work() / ".." / "data");
    fs::copy_file(kSmallData, ahead_->work() / ".." / "data" / "small.txt");
    std::thread aheadThread([] {
      aheadRun_ = ahead_->run("--jobs 4 --data=../data/small.txt --seed 5 --trace",
                              "MLAYOUT_STATS=1 MLAYOUT_TEST_WORKER_TASKS=40");
    });
    aloneRun_ = alone_->run("--seed 5 --jobs 1", "MLAYOUT_STATS=1");
    aheadThread.join();
  }
  static void TearDownTestSuite() {
    delete alone_;
    delete ahead_;
    alone_ = ahead_ = nullptr;
  }

  static Scratch* alone_;
  static Scratch* ahead_;
  static ProgramRun aloneRun_;
  static ProgramRun aheadRun_;
};

Scratch* CompleteRun::alone_ = nullptr;
Scratch* CompleteRun::ahead_ = nullptr;
ProgramRun CompleteRun::aloneRun_;
ProgramRun CompleteRun::aheadRun_;

TEST_F(CompleteRun, ResultFilesAndConsoleHaveTheirLayout) {
  ASSERT_EQ(aloneRun_.status, 0) << aloneRun_.err;

  // Ten records: a plan listing, then cost, seconds and evaluations, then an empty line.
  const std::vector<std::string> lines =
      splitLines(resultFile(*alone_, "Replication_Seq_Cost.xls"));
  ASSERT_EQ(lines.size(), 60u);
  for (size_t at = 0; at < lines.size(); at += 6) {
    SCOPED_TRACE("record at line " + std::to_string(at + 1));
    for (size_t n = 0; n < 3; ++n)
      EXPECT_TRUE(std::regex_match(lines[at + n], kPlanLine)) << lines[at + n];
    EXPECT_EQ(lines[at + 3], "");
    ASSERT_TRUE(std::regex_match(lines[at + 4], kRecordSummary)) << lines[at + 4];
    EXPECT_EQ(lines[at + 5], "");
  }

  // One time entry per line, and the blank that would begin the next one.
  const std::regex entry(R"( ?\d+\.\d\d\t)");
  const std::vector<std::string> entries = splitLines(resultFile(*alone_, "Fitness_Time.xls"));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), " ");
  for (size_t n = 0; n + 1 < entries.size(); ++n)
    ASSERT_TRUE(std::regex_match(entries[n], entry)) << "entry " << n << ": " << entries[n];

  const std::vector<std::string> console = splitLines(aloneRun_.out);
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(), "CODE TERMINATED CHECK THE RESULTS");

  // "Best_results.xls": the best plan, the sections in order, a value row under each heading.
  const std::string report = resultFile(*alone_, "Best_results.xls");
  const std::vector<std::string> reportLines = splitLines(report);
  ASSERT_GE(reportLines.size(), 20u);
  EXPECT_EQ(reportLines[0], "BEST SEQUENCE");
  EXPECT_EQ(reportLines[4], "");
  const std::vector<std::string> headings = {
      "BINARY VARIABLES", "Y (BINARY)",  "US (BINARY)",  "Z (BINARY)",  "", "INTEGER VARIABLES",
      "F (INTEGER)",      "H (INTEGER)", "ZZ (INTEGER)", "W (INTEGER)", "", "OBJECTIVE VALUE"};
  const std::regex row(
      R"((Y\(i,q,s\)|US\(i,s\)|Z\(i,k,q,r,s\)|F\(i,k,t\)|H\(i,s\)|ZZ\(i,q,s\)|W\(i,k,t,r,s\)))"
      R"(\t(\d\t)+=\t-?\d+\t)");
  size_t next = 0;
  int rows = 0;
  for (size_t n = 5; n + 1 < reportLines.size(); ++n) {
    if (next < headings.size() && reportLines[n] == headings[next]) {
      ++next;
      continue;
    }
    EXPECT_TRUE(std::regex_match(reportLines[n], row))
        << "line " << n + 1 << ": " << reportLines[n];
    ++rows;
  }
  EXPECT_EQ(next, headings.size());
  EXPECT_GT(rows, 0);
  EXPECT_NE(report.back(), '\n');
}

TEST_F(CompleteRun, CostsAgreeAcrossTheConsoleAndTheResultFiles) {
  ASSERT_EQ(aloneRun_.status, 0) << aloneRun_.err;
  const std::vector<ReplicationRecord> records = recordsOf(*alone_);
  ASSERT_EQ(records.size(), 10u) << resultFile(*alone_, "Replication_Seq_Cost.xls");

  // One time entry per logged evaluation: every evaluation of the run was logged.
  const std::vector<std::string> entries = splitLines(resultFile(*alone_, "Fitness_Time.xls"));
  ASSERT_FALSE(entries.empty());
  int evaluations = 0;
  for (const ReplicationRecord& record : records) evaluations += record.evaluations;
  EXPECT_EQ(static_cast<int>(entries.size()) - 1, evaluations);

  // The console's two best costs agree, and match the cheapest replication.
  const std::regex bestCostLine(R"(Best Cost= +(-?\d+))");
  std::vector<int> bestCosts;
  const std::vector<std::string> console = splitLines(aloneRun_.out);
  size_t listingAt = 0;
  for (size_t n = 0; n < console.size(); ++n) {
    std::smatch cost;
    if (std::regex_match(console[n], cost, bestCostLine)) bestCosts.push_back(std::stoi(cost[1]));
    if (console[n] == "Best Sequence =") listingAt = n + 1;
  }
  ASSERT_EQ(bestCosts.size(), 2u);
  EXPECT_EQ(bestCosts[0], bestCosts[1]);
  const auto cheapest = std::min_element(
      records.begin(), records.end(), [](const auto& a, const auto& b) { return a.cost < b.cost; });
  EXPECT_EQ(bestCosts[0], cheapest->cost);
  ASSERT_GT(listingAt, 0u);
  ASSERT_LT(listingAt + 3, console.size());
  const std::vector<std::string> bestListing(console.begin() + listingAt,
                                             console.begin() + listingAt + 3);
  EXPECT_EQ(bestListing, cheapest->planLines);

  // "Best_results.xls" holds the cheapest replication's plan and the best cost as its objective.
  const std::vector<std::string> reportLines = splitLines(resultFile(*alone_, "Best_results.xls"));
  ASSERT_GE(reportLines.size(), 20u);
  EXPECT_EQ(std::vector<std::string>(reportLines.begin() + 1, reportLines.begin() + 4),
            cheapest->planLines);
  EXPECT_EQ(reportLines.back(), std::to_string(bestCosts[1]) + "\t");
}

// The result files are in the working folder, and nothing was copied there: the two folders
// hold the same files but the data file of the first and the trace of the second.
TEST_F(CompleteRun, WritesItsFilesInTheWorkingFolderAndNoCopyOfTheData) {
  EXPECT_FALSE(fs::exists(ahead_->work() / "DATA32_1.txt"));
  EXPECT_FALSE(fs::exists(ahead_->work() / "small.txt"));
  EXPECT_FALSE(fs::exists(alone_->work() / "Search_trace.tsv"));

  ASSERT_EQ(aheadRun_.status, 0);
  std::vector<std::string> files[2];
  const Scratch* const folders[2] = {alone_, ahead_};
  for (int n = 0; n < 2; ++n) {
    for (const auto& entry : fs::directory_iterator(folders[n]->work()))
      files[n].push_back(entry.path().filename());
    std::sort(files[n].begin(), files[n].end());
  }
  files[0].erase(std::find(files[0].begin(), files[0].end(), "DATA32_1.txt"));
  files[0].push_back("Search_trace.tsv");
  std::sort(files[0].begin(), files[0].end());
  EXPECT_EQ(files[0], files[1]);
}

// The console and every result file are the same, durations aside, whoever solves the models
// and wherever the data file is.
TEST_F(CompleteRun, TheSameSeedGivesTheSameConsoleAndResultsWithOrWithoutWorkers) {
  ASSERT_EQ(aloneRun_.status, 0) << aloneRun_.err;
  ASSERT_EQ(aheadRun_.status, 0) << aheadRun_.err;
  for (const char* name : {"Best_results.xls", "model.lp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(resultFile(*alone_, name), resultFile(*ahead_, name));
  }
  for (const char* name : {"Replication_Seq_Cost.xls", "Fitness_Time.xls"}) {
    SCOPED_TRACE(name);
    const std::string first = resultFile(*alone_, name);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(maskDurations(first), maskDurations(resultFile(*ahead_, name)));
  }
  EXPECT_EQ(maskDurations(aloneRun_.out), maskDurations(aheadRun_.out));
}

// One process solves everything. With workers they solve nearly all; the run solves the final
// whole-plan model and models lost with a worker (some of those a later group has solved
// ahead again). Every model is solved at least once either way; spare work solves some that the
// search then does not read. The reads are the same. Standard error holds the statistics and
// one line per lost worker.
TEST_F(CompleteRun, WorkersSolveAheadAndTheRunSolvesTheModelsOfLostWorkers) {
  const std::vector<long long> alone = solverCounts(aloneRun_);
  const std::vector<long long> ahead = solverCounts(aheadRun_);
  EXPECT_GT(alone[0], 0);
  EXPECT_EQ(alone[2], 0);
  EXPECT_GT(ahead[2], alone[0] / 2);
  EXPECT_GT(ahead[0], 1);
  EXPECT_GE(ahead[0] + ahead[2], alone[0]);
  EXPECT_EQ(ahead[0] + ahead[1], alone[0] + alone[1]);
  const std::regex lostLine(
      R"(worker [0-3] exited with status 3; (its model is solved in this process|it was replaced))");
  int lost = 0;
  for (const std::string& line : splitLines(aheadRun_.err)) {
    if (line.rfind("solver stats: ", 0) == 0) continue;
    EXPECT_TRUE(std::regex_match(line, lostLine)) << line;
    ++lost;
  }
  EXPECT_GE(lost + 1, ahead[0]);
}

// The search trace agrees with the console and the records: each replication has its initial
// line and one per iteration, the one that ended it included; the level falls by a hundredth of
// the initial cost from the second iteration on; the decision follows the level and the best;
// the best never rises and ends at the record's cost.
TEST_F(CompleteRun, TheTraceFollowsEachReplicationToItsRecordedCost) {
  const std::string& console = aheadRun_.out;
  const std::vector<std::string> lines = splitLines(resultFile(*ahead_, "Search_trace.tsv"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "replication\titeration\tlevel\tcurrent\tneighbour\taccepted\tbest");
  std::vector<std::vector<TraceLine>> replications;
  const std::regex traceLine(R"((\d+)\t(\d+)\t(-?\d+)\t(-?\d+)\t(-?\d+)\t([01])\t(-?\d+))");
  for (size_t n = 1; n < lines.size(); ++n) {
    std::smatch f;
    ASSERT_TRUE(std::regex_match(lines[n], f, traceLine)) << "line " << n + 1 << ": " << lines[n];
    const TraceLine line{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]),
                         std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7])};
    if (line.iteration == 0) replications.emplace_back();
    ASSERT_FALSE(replications.empty());
    ASSERT_EQ(line.replication, static_cast<int>(replications.size())) << "line " << n + 1;
    ASSERT_EQ(line.iteration, static_cast<int>(replications.back().size())) << "line " << n + 1;
    replications.back().push_back(line);
  }
  ASSERT_EQ(replications.size(), 10u);

  const std::vector<std::string> records =
      splitLines(resultFile(*ahead_, "Replication_Seq_Cost.xls"));
  ASSERT_EQ(records.size(), 60u);
  for (size_t r = 0; r < replications.size(); ++r) {
    SCOPED_TRACE("replication " + std::to_string(r + 1));
    const std::vector<TraceLine>& trace = replications[r];
    // The console's progress lines of this replication: one per iteration but one ending by
    // stagnation (the small instance never reaches the time limit).
    const size_t from = console.find("REPLICATION " + std::to_string(r + 1) + " IS COMMENCING");
    const size_t to = console.find("Replication Cost=", from);
    ASSERT_NE(to, std::string::npos);
    const int progressLines = countOf(console.substr(from, to - from), "RepBestCost= ");
    const int iterations = static_cast<int>(trace.size()) - 1;
    if (progressLines == 100) {
      EXPECT_EQ(iterations, 100);
    } else {
      EXPECT_EQ(iterations, progressLines + 1);
      ASSERT_GE(iterations, 20);
      for (int n = iterations - 19; n <= iterations; ++n) EXPECT_EQ(trace[n].accepted, 0) << n;
    }

    const TraceLine& initial = trace[0];
    EXPECT_EQ(initial.level, initial.current);
    EXPECT_EQ(initial.neighbour, initial.current);
    EXPECT_EQ(initial.best, initial.current);
    EXPECT_EQ(initial.accepted, 1);
    const int levelStep = initial.current / 100;
    for (size_t n = 1; n < trace.size(); ++n) {
      SCOPED_TRACE("iteration " + std::to_string(n));
      const TraceLine& line = trace[n];
      const TraceLine& before = trace[n - 1];
      EXPECT_EQ(line.level, initial.level - static_cast<int>(n - 1) * levelStep);
      const bool accept = line.neighbour < before.best || line.neighbour <= line.level;
      EXPECT_EQ(line.accepted, accept ? 1 : 0);
      EXPECT_EQ(line.current, accept ? line.neighbour : before.current);
      EXPECT_EQ(line.best, std::min(before.best, line.neighbour));
      EXPECT_LE(line.best, before.best);
    }
    EXPECT_EQ(std::to_string(trace.back().best) + "\t",
              records[6 * r + 4].substr(0, records[6 * r + 4].find(' ')));
  }
}

// The report page is made of each run folder (the last test here: it adds the page to both).
TEST_F(CompleteRun, ReportPageIsMadeOfEachRun) {
  checkReportPage(*alone_, "", 0);
  checkReportPage(*ahead_, "--data ../data/small.txt", 10);
}

struct FailedRun {
  const char* name;
  const char* arguments;
  const char* dataText;     // nullptr: the small instance; "": no data file
  const char* blockedFile;  // made a folder, so that it cannot be created
  int status;
  const char* consoleText;  // expected within standard output
  const char* errorText;    // expected within standard error
};

TEST(RunFailures, StopWithTheirMessageAndStatus) {
  const FailedRun cases[] = {
      {"time log cannot be created", "--seed 1", nullptr, "Fitness_Time.xls", 1, "",
       "Okuma Hatasi\n"},
      {"data file missing", "--seed 1", "", nullptr, 1, "error in reading", ""},
      {"data file malformed", "--seed 1", "header\nheader\n1 0 10 20 x\n", nullptr, 1, "",
       "DATA32_1.txt"},
      {"unknown argument", "--fast", nullptr, nullptr, 2, "",
       "The following argument was not expected: --fast"},
      {"seed that is not a number", "--seed x1", nullptr, nullptr, 2, "", "--seed"},
      {"seed without a value", "--no-cache --seed", nullptr, nullptr, 2, "", "--seed"},
  };
  for (const FailedRun& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    if (c.dataText == nullptr)
      fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
    else if (c.dataText[0] != '\0')
      writeFile(scratch.work() / "DATA32_1.txt", c.dataText);
    if (c.blockedFile != nullptr) fs::create_directory(scratch.work() / c.blockedFile);

    const ProgramRun outcome = scratch.run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.out.find(c.consoleText), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find(c.errorText), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out.find("REPLICATION"), std::string::npos);
    EXPECT_FALSE(fs::exists(scratch.work() / "Replication_Seq_Cost.xls"));
    if (c.status == 2) {
      EXPECT_NE(outcome.err.find("Usage: mlayout"), std::string::npos);
      EXPECT_FALSE(fs::exists(scratch.work() / "Fitness_Time.xls"));
    }
  }
}

}  // namespace

namespace {

// The lines a quiet run keeps of a full run's console: per replication its first line, the
// initial cost and the closing block, then the end of the run without the variable values.
std::vector<std::string> quietLinesOf(const std::vector<std::string>& console) {
  static const std::regex variableLine(R"([A-Z]+\([0-9,]+\) = -?\d+)");
  std::vector<std::string> kept;
  int closedReplications = 0;
  bool inClosingBlock = false;
  for (const std::string& line : console) {
    if (closedReplications == 10) {
      if (!std::regex_match(line, variableLine)) kept.push_back(line);
      continue;
    }
    if (line.rfind("Replication Cost=", 0) == 0) inClosingBlock = true;
    if (inClosingBlock || line.rfind("REPLICATION ", 0) == 0 || line.rfind("INITCost=", 0) == 0)
      kept.push_back(line);
    if (line.rfind("MILP TOOK", 0) == 0) {
      inClosingBlock = false;
      ++closedReplications;
    }
  }
  return kept;
}

// A quiet run and a full run of one seed, side by side: the quiet console is the full one less
// its detail, and every result file is the same but for durations.
TEST(QuietRun, KeepsTheClosingLinesOnlyAndWritesTheSameResultFiles) {
  Scratch full, quiet;
  fs::copy_file(kSmallData, full.work() / "DATA32_1.txt");
  fs::copy_file(kSmallData, quiet.work() / "DATA32_1.txt");
  ProgramRun fullRun, quietRun;
  std::thread fullThread([&] { fullRun = full.run("--seed 7"); });
  quietRun = quiet.run("--seed 7 --quiet");
  fullThread.join();

  ASSERT_EQ(fullRun.status, 0) << fullRun.err;
  ASSERT_EQ(quietRun.status, 0) << quietRun.err;
  // Standard error is no terminal here: no progress line.
  EXPECT_EQ(quietRun.err, "");
  const std::vector<std::string> quietConsole = splitLines(maskDurations(quietRun.out));
  EXPECT_EQ(quietConsole, quietLinesOf(splitLines(maskDurations(fullRun.out))));
  EXPECT_LT(quietConsole.size(), 200u);
  EXPECT_EQ(quietConsole.back(), "CODE TERMINATED CHECK THE RESULTS");

  EXPECT_EQ(resultFile(quiet, "Best_results.xls"), resultFile(full, "Best_results.xls"));
  for (const char* name : {"Replication_Seq_Cost.xls", "Fitness_Time.xls"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(maskDurations(resultFile(quiet, name)), maskDurations(resultFile(full, name)));
  }
}

const fs::path kEvenData = fs::path(MLAYOUT_FIXTURES) / "batch" / "even.txt";

// A quiet run whose standard error is a terminal (a pseudo-terminal here) keeps one progress
// line there, redrawn in place, and erases it: the terminal ends with no text left on it.
TEST(QuietRun, DrawsItsProgressLineInPlaceOnATerminalAndErasesIt) {
  Scratch scratch;
  const std::string outFile = (scratch.work() / "out.txt").string();
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Standard error stays the terminal; output goes to a file and input is at its end.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
    execl(MLAYOUT_BINARY, MLAYOUT_BINARY, "--quiet", "--seed", "2", "--data", kEvenData.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      shown.append(buffer, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has closed the terminal
    }
  }
  close(terminal);
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << shown;

  EXPECT_NE(shown.find("\rreplication 1/10  iteration 0/100  current "), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\rreplication 10/10  iteration 1/100  current 210  best 210\033[K"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << "no line was ended on the terminal";
  const std::string erase = "\r\033[K";
  ASSERT_GE(shown.size(), erase.size());
  EXPECT_EQ(shown.substr(shown.size() - erase.size()), erase);

  const std::string console = readFile(outFile);
  EXPECT_EQ(console.find('\r'), std::string::npos);
  EXPECT_NE(console.find("Best Cost=  210\nCODE TERMINATED CHECK THE RESULTS\n"), std::string::npos)
      << console;
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (command) state ppid ...": the command may hold blanks, so read after its ')'.
    const std::string stat = readFile(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    if (rest >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

bool processIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Ctrl-C, SIGTERM or a closed output (SIGPIPE, as `mlayout | head` gets) in the middle of a
// run with workers ends the program by that signal, promptly, and leaves no worker process and
// no worker folder behind.
TEST(StopSignal, EndsTheRunWithItsWorkersAndTheirFolders) {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signalNumber));
    Scratch scratch;
    fs::copy_file(kSmallData, scratch.work() / "DATA32_1.txt");
    const fs::path tmp = scratch.work() / ".." / "tmp";
    fs::create_directory(tmp);
    const fs::path outFile = scratch.work() / ".." / "out.txt";
    ProgramStart start;
    start.words = {MLAYOUT_BINARY, "--seed", "5", "--jobs", "3"};
    start.folder = scratch.work();
    start.outFile = outFile;
    start.errFile = outFile;
    start.environment = {"TMPDIR=" + tmp.string()};
    const pid_t child = startProgram(start);
    ASSERT_GE(child, 0);
    // Once the three workers run, the search is under way.
    std::vector<pid_t> workers;
    for (int wait = 0; wait < 1000 && workers.size() < 3; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      workers = childrenOf(child);
    }
    EXPECT_EQ(workers.size(), 3u);
    EXPECT_FALSE(fs::is_empty(tmp));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(child, signalNumber), 0);
    int raw = 0;
    pid_t ended = 0;
    for (int wait = 0; wait < 500 && ended == 0; ++wait) {
      ended = waitpid(child, &raw, WNOHANG);
      if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &raw, 0);
      ADD_FAILURE() << "the run did not end within 5 seconds of the signal";
    }
    ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << readFile(outFile);
    EXPECT_EQ(WTERMSIG(raw), signalNumber);
    for (pid_t worker : workers) EXPECT_TRUE(processIsGone(worker)) << worker;
    EXPECT_TRUE(fs::is_empty(tmp));
  }
}

}  // namespace
