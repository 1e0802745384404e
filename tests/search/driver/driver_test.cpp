#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/instance.h"
#include "random/random.h"
#include "search/driver/scripted_moves.h"
#include "search/great_deluge.h"
#include "search/records.h"
#include "search/scripted_draws.h"
#include "search/scripted_evaluation.h"
#include "search/search_context.h"
#include "support/captured_output.h"
#include "support/collected_console.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// The values of every "RepBestCost= " line, in order.
std::vector<int> repBestLines(const std::string& console) {
  std::vector<int> values;
  std::istringstream lines(console);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("RepBestCost= ", 0) == 0) values.push_back(std::stoi(line.substr(13)));
  return values;
}

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

int alwaysOne() { return 1; }

RunOptions seededRun(uint32_t seed) {
  RunOptions options;
  options.seed = seed;
  return options;
}

std::string costLine(int cost) {
  char line[64];
  std::snprintf(line, sizeof line, "Replication Cost= %4d\n", cost);
  return line;
}

// Every test runs in a fresh empty working folder on a search context of its own: an instance
// of the classic sizes, the scripted evaluation, the scripted moves and their clock, and a
// generator that always draws 1 (odd: the random insertion move) unless the test scripts its
// own draws.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchWorkingFolder>("mlayout-driver");
    folder_ = scratch_->path();
    ASSERT_FALSE(folder_.empty());
    scriptedMoves_ = moves_.moves();
    context_.ticks = moves_.clock();
    random_.setSource(alwaysOne);
  }
  void TearDown() override { scratch_.reset(); }

  // A run as the program makes it: the data file read into the instance, then the search.
  int runFromDataFile(const RunOptions& options, RunState& run) {
    if (readInstanceFile(options.dataPath, instance_, console_) != ReadStatus::ok) return 1;
    return runGreatDeluge(options, context_, run, scriptedMoves_);
  }

  // Runs replication 1 from an initial plan of `initialCost`, capturing the console.
  std::string runOne(int initialCost, std::vector<MoveStep> steps, int costAfterScript,
                     int ticksPerMove, int& status, RunState& run) {
    evaluation_.reset(costSequence({initialCost}, kMaxCost));
    moves_.setScript(std::move(steps), costAfterScript, ticksPerMove);
    console_.clear();
    status = runReplication(context_, run, scriptedMoves_);
    return console_.take();
  }

  Instance instance_ = makeDesignInstance();
  ScriptedEvaluation evaluation_{instance_};
  RandomGenerator random_;
  ScriptedDraws draws_;
  ScriptedMoves moves_;
  DelugeMoves scriptedMoves_;  // moves_'s moves, for the great deluge
  CollectedConsole console_;
  SearchContext context_{instance_, evaluation_, random_, console_};
  std::unique_ptr<ScratchWorkingFolder> scratch_;
  fs::path folder_;
};

// A step of the decision table, seen from the moves: whether the driver moved on to the
// neighbour (the next move receives it) and whether the neighbour was resequenced.
struct DecisionCase {
  const char* name;
  int initialCost;
  std::vector<MoveStep> steps;
  int costAfterScript;
  int ticksPerMove;
  std::vector<bool> accepted;      // for the first steps
  std::vector<bool> resequenced;   // for the first steps
  int moves;                       // moves made in the whole replication
  std::vector<int> repBestPrefix;  // first "RepBestCost= " values
  int repBestLineCount;
  int replicationBestCost;
};

TEST_F(DriverTest, DecisionTableLevelAndExits) {
  const std::vector<MoveStep> nineteenRejections(19, MoveStep{2000});
  std::vector<MoveStep> lateBest = nineteenRejections;
  lateBest.push_back(MoveStep{999, 999});

  const DecisionCase cases[] = {
      {"cost equal to the replication best and the current cost: accepted, no resequencing, "
       "not a new best",
       1000,
       {{1000}},
       2000,
       0,
       {true},
       {false},
       21,
       {1000},
       20,
       1000},
      {"cost equal to the level is accepted; the same cost is above the next level, rejected",
       1000,
       {{900, 900}, {990}, {990}},
       2000,
       0,
       {true, true, false},
       {true, false, false},
       22,
       {900, 900, 900},
       21,
       900},
      {"resequencing replaces the cost even when it is worse",
       1000,
       {{950, 2000}},
       2000,
       0,
       {false},
       {true},
       20,
       {1000},
       19,
       1000},
      {"a new replication best is accepted above the level and resets the stagnation count",
       1000,
       lateBest,
       2000,
       0,
       std::vector<bool>(19, false),
       std::vector<bool>(19, false),
       40,
       {1000},
       39,
       999},
      {"twenty rejections end the replication without a progress line",
       1000,
       {},
       1001,
       0,
       {false},
       {false},
       20,
       {1000},
       19,
       1000},
      {"an initial cost below 100 leaves the level in place: all 100 iterations run",
       99,
       {},
       99,
       0,
       {true},
       {false},
       100,
       {99},
       100,
       99},
      {"exactly 600 seconds is within the limit",
       1000,
       {},
       1000,
       300000,
       {true, false},
       {false, false},
       3,
       {1000, 1000},
       2,
       1000},
      {"past 600 seconds the replication ends without a progress line",
       1000,
       {},
       1000,
       300001,
       {true},
       {false},
       2,
       {1000},
       1,
       1000},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunState run;
    int status = -1;
    const std::string console =
        runOne(c.initialCost, c.steps, c.costAfterScript, c.ticksPerMove, status, run);
    EXPECT_EQ(status, 0);
    const std::vector<MoveCall>& calls = moves_.calls();
    ASSERT_EQ(static_cast<int>(calls.size()), c.moves);
    EXPECT_EQ(calls[0].inputId, -1);  // the first move starts from the initial plan

    int currentId = -1;
    for (size_t n = 0; n < c.accepted.size(); ++n) {
      SCOPED_TRACE("step " + std::to_string(n));
      EXPECT_EQ(calls[n].resequenced, c.resequenced[n]);
      if (c.accepted[n]) currentId = static_cast<int>(calls[n].resequenced ? 2 * n + 1 : 2 * n);
      ASSERT_LT(n + 1, calls.size());
      EXPECT_EQ(calls[n + 1].inputId, currentId);
    }

    const std::vector<int> lines = repBestLines(console);
    EXPECT_EQ(static_cast<int>(lines.size()), c.repBestLineCount);
    for (size_t n = 0; n < c.repBestPrefix.size() && n < lines.size(); ++n)
      EXPECT_EQ(lines[n], c.repBestPrefix[n]) << "line " << n;
    EXPECT_EQ(run.overallBestCost, c.replicationBestCost);
    EXPECT_NE(console.find(costLine(c.replicationBestCost)), std::string::npos);
  }
}

// A trace line as the driver writes it.
std::string traceLine(int replication, int iteration, int level, int current, int neighbour,
                      bool accepted, int best) {
  char line[128];
  std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%d\t%d\t%d\n", replication, iteration, level,
                current, neighbour, accepted ? 1 : 0, best);
  return line;
}

// The trace of one replication: line 0 is the initial plan, then one line per iteration,
// the one that ends the replication included, showing the level the neighbour was judged
// against and the current and best costs after the decision.
TEST_F(DriverTest, TraceHasOneLinePerIterationTheLastOneIncluded) {
  struct Case {
    const char* name;
    int initialCost;
    std::vector<MoveStep> steps;
    int costAfterScript;
    int ticksPerMove;
    std::string expected;
  };
  // Initial cost 1000: the level falls by 10 per iteration. A new best below the level, a
  // neighbour equal to the level (accepted), 18 rejections, a new best above the level
  // (accepted all the same), then rejections until the twentieth in a row ends it.
  std::vector<MoveStep> steps = {{900, 850}, {990}};
  steps.insert(steps.end(), 18, MoveStep{2000});
  steps.push_back(MoveStep{849, 849});
  std::string stagnation = traceLine(3, 0, 1000, 1000, 1000, true, 1000) +
                           traceLine(3, 1, 1000, 850, 850, true, 850) +
                           traceLine(3, 2, 990, 990, 990, true, 850);
  for (int iteration = 3; iteration <= 20; ++iteration)
    stagnation += traceLine(3, iteration, 1000 - 10 * (iteration - 1), 990, 2000, false, 850);
  stagnation += traceLine(3, 21, 800, 849, 849, true, 849);
  for (int iteration = 22; iteration <= 41; ++iteration)
    stagnation += traceLine(3, iteration, 1000 - 10 * (iteration - 1), 849, 2000, false, 849);
  // The second iteration finds more than 600 seconds gone, and ends the replication after its
  // line.
  const std::string timeLimit = traceLine(3, 0, 1000, 1000, 1000, true, 1000) +
                                traceLine(3, 1, 1000, 1000, 1000, true, 1000) +
                                traceLine(3, 2, 990, 1000, 2000, false, 1000);
  // Below 100 the level stays: 100 iterations, the cost equal to the level accepted.
  std::string full = traceLine(3, 0, 99, 99, 99, true, 99);
  for (int iteration = 1; iteration <= kMaxIterations; ++iteration)
    full += traceLine(3, iteration, 99, 99, 99, true, 99);
  const Case cases[] = {
      {"ends by stagnation", 1000, steps, 2000, 0, stagnation},
      {"ends by the time limit", 1000, {{1000}}, 2000, 300001, timeLimit},
      {"runs all iterations", 99, {}, 99, 0, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("Search_trace.tsv");
    RunState run;
    run.replicationNumber = 3;
    run.trace = true;
    int status = -1;
    runOne(c.initialCost, c.steps, c.costAfterScript, c.ticksPerMove, status, run);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("Search_trace.tsv"), c.expected);
  }

  // Without a trace nothing is written.
  fs::remove("Search_trace.tsv");
  RunState run;
  int status = -1;
  runOne(1000, {}, 2000, 0, status, run);
  EXPECT_FALSE(fs::exists("Search_trace.tsv"));
}

// An initial plan without solution costs kMaxCost, so the level falls by a hundredth of it per
// iteration: a replication given more than a hundred iterations takes it below the lowest int.
// It stays there, and nothing but a new best is accepted any more.
TEST_F(DriverTest, TheLevelNeverRisesHoweverLongAReplicationRuns) {
  context_.settings.iterations = 400;
  context_.settings.rejections = 1000;
  const int best = 2000000000, worse = 2100000000;
  RunState run;
  run.trace = true;
  int status = -1;
  runOne(kMaxCost, {{best, best}}, worse, 0, status, run);
  EXPECT_EQ(status, 0);

  std::istringstream trace(readFile("Search_trace.tsv"));
  std::string line;
  long long previousLevel = kMaxCost;
  int lines = 0, acceptedBelowWorse = 0;
  while (std::getline(trace, line)) {
    std::istringstream fields(line);
    long long replication, iteration, level, current, neighbour, accepted;
    ASSERT_TRUE(fields >> replication >> iteration >> level >> current >> neighbour >> accepted)
        << line;
    EXPECT_LE(level, previousLevel) << line;
    if (level < worse && accepted == 1) ++acceptedBelowWorse;
    previousLevel = level;
    ++lines;
  }
  EXPECT_EQ(lines, 401);
  EXPECT_EQ(previousLevel, std::numeric_limits<int>::min());
  EXPECT_EQ(acceptedBelowWorse, 0);
  EXPECT_EQ(run.overallBestCost, best);
}

// From an initial cost below 0 (data with negative distances) the step is below 0: the level
// rises by it each iteration, as the rule computes, without leaving the int range.
TEST_F(DriverTest, ANegativeInitialCostRaisesTheLevelByItsStep) {
  context_.settings.iterations = 5;
  context_.settings.rejections = 1000;
  RunState run;
  run.trace = true;
  int status = -1;
  runOne(-1000, {}, 2000, 0, status, run);
  EXPECT_EQ(status, 0);
  std::istringstream trace(readFile("Search_trace.tsv"));
  std::vector<long long> levels;
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    long long replication, iteration, level;
    ASSERT_TRUE(fields >> replication >> iteration >> level) << line;
    levels.push_back(level);
  }
  EXPECT_EQ(levels, (std::vector<long long>{-1000, -1000, -990, -980, -970, -960}));
}

TEST_F(DriverTest, LateBestIsTheReplicationBestPlan) {
  std::vector<MoveStep> steps(19, MoveStep{2000});
  steps.push_back(MoveStep{999, 999});
  RunState run;
  int status = -1;
  runOne(1000, steps, 2000, 0, status, run);
  EXPECT_EQ(markerId(run.overallBestPlan), 2 * 19 + 1);
}

TEST_F(DriverTest, OddDrawChoosesRandomInsertionEvenDrawSweep) {
  // Five draws for the initial plan, then one per iteration: an accepted iteration and the 20
  // rejections that end the replication.
  std::vector<int> draws(5, 0);
  const std::vector<int> choice = {3, 8, 0, 32767, 32766, 1};
  draws.insert(draws.end(), choice.begin(), choice.end());
  for (int n = 0; n < 15; ++n) draws.push_back(2 * n);
  draws_.install(random_, draws);
  RunState run;
  int status = -1;
  runOne(1000, {{1000}}, 2000, 0, status, run);
  EXPECT_EQ(draws_.left(), 0);
  const std::vector<MoveCall>& calls = moves_.calls();
  ASSERT_EQ(calls.size(), 21u);
  const std::string expectedKinds = "rssrsr";
  for (size_t n = 0; n < expectedKinds.size(); ++n) EXPECT_EQ(calls[n].kind, expectedKinds[n]);
  for (size_t n = expectedKinds.size(); n < calls.size(); ++n) EXPECT_EQ(calls[n].kind, 's');
}

TEST_F(DriverTest, ReplicationConsoleAndRecordFormats) {
  // The counters left by an earlier replication are reset.
  evaluation_.state.evaluationCount = 55;
  evaluation_.state.milpSolveCount = 55;
  evaluation_.state.milpSeconds = 9.0;
  evaluation_.reset(costSequence({1000}, kMaxCost));
  evaluation_.state.evaluationCount = 55;
  evaluation_.state.milpSolveCount = 55;
  evaluation_.state.milpSeconds = 9.0;
  moves_.setScript({{900, 850}}, 1000, 400000);
  RunState run;
  run.replicationNumber = 4;
  console_.clear();
  const int status = runReplication(context_, run, scriptedMoves_);
  const std::string console = console_.take();
  EXPECT_EQ(status, 0);

  // Two moves: the second finds 800 seconds passed. The best plan is marker 1.
  const std::string expected =
      "REPLICATION 4 IS COMMENCING\n"
      "INITCost= 1000\n"
      "RepBestCost= 850\n"
      "Replication Cost=  850\n"
      "Replication Best Sequence =\n"
      "   1   0   0   0   0   0\n"
      "   5   5   5   5   5   5\n"
      "   0   0   0   0   0   0\n"
      "\n"
      "Number of Fitness Evaluation =7\n"
      "Replication 4 took 800.000 seconds to execute\n"
      "\n"
      "MILP TOOK 0.500 seconds to execute with 7 fitness evaluations\n";
  EXPECT_EQ(console, expected);
  EXPECT_EQ(readFile("Replication_Seq_Cost.xls"),
            "1\t0\t0\t0\t0\t0\t\n5\t5\t5\t5\t5\t5\t\n0\t0\t0\t0\t0\t0\t\n\n"
            "850\t 800.00\t 7\t \n\n");
  EXPECT_EQ(run.overallBestCost, 850);
  EXPECT_DOUBLE_EQ(run.elapsedSeconds, 800.0);
}

TEST_F(DriverTest, WideCostsArePrintedInFull) {
  RunState run;
  int status = -1;
  const std::string console = runOne(123456, {}, 200000, 0, status, run);
  EXPECT_NE(console.find("Replication Cost= 123456\n"), std::string::npos);
  EXPECT_NE(console.find("INITCost= 123456\n"), std::string::npos);
}

TEST_F(DriverTest, RecordThatCannotBeAppendedStopsTheReplication) {
  fs::create_directory("Replication_Seq_Cost.xls");
  RunState run;
  evaluation_.reset(costSequence({1000}, kMaxCost));
  moves_.setScript({}, 2000, 0);
  CapturedOutput captured;
  console_.clear();
  const int status = runReplication(context_, run, scriptedMoves_);
  const std::string console = console_.take();
  const std::string errors = captured.err();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors,
            "Yazma Hatasi\nReplication_Seq_Cost.xls: cannot append to the result file: Is a "
            "directory\n");
  EXPECT_NE(console.find("Replication 1 took"), std::string::npos);
  EXPECT_EQ(console.find("MILP TOOK"), std::string::npos);
}

// An evaluation that cannot write its model file ends the replication at once: no later move,
// line or record, and the status that ends the run.
TEST_F(DriverTest, AModelFileThatCannotBeWrittenEndsTheReplicationThere) {
  struct Case {
    const char* name;
    int failingEvaluation;  // 0: none; the failure comes from the moves
    std::vector<MoveStep> steps;
    int failingMove;  // the move whose evaluations fail, -1 for none
    size_t moves;     // moves made
    const char* consoleEnd;
  };
  const Case cases[] = {
      {"the initial plan's evaluation", 1, {}, -1, 0, "REPLICATION 1 IS COMMENCING\n"},
      {"a move's evaluation", 0, {{900, 900}, {800, 800}}, 2, 3, "RepBestCost= 800\n"},
      {"the resequencing's evaluation",
       0,
       {{900, 900}, {800, 700, true}},
       -1,
       2,
       "RepBestCost= 900\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    evaluation_.reset(costSequence({1000}, kMaxCost));
    evaluation_.failModelFileAt(c.failingEvaluation);
    moves_.setScript(c.steps, 2000, 0);
    const int failingMove = c.failingMove;
    moves_.setHook([this, failingMove](int n) {
      if (n == failingMove) evaluation_.state.modelFileFailed = true;
    });
    RunState run;
    console_.clear();
    const int status = runReplication(context_, run, scriptedMoves_);
    const std::string console = console_.take();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(moves_.calls().size(), c.moves);
    const std::string end = c.consoleEnd;
    ASSERT_GE(console.size(), end.size()) << console;
    EXPECT_EQ(console.substr(console.size() - end.size()), end) << console;
    EXPECT_EQ(console.find("Replication Cost="), std::string::npos);
    EXPECT_FALSE(fs::exists("Replication_Seq_Cost.xls"));
    EXPECT_EQ(run.overallBestCost, kMaxCost);
  }
}

// Runs on the instance of a small data file in the working folder.
class DriverRunTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    fs::copy_file(fs::path(MLAYOUT_FIXTURES) / "run_small" / "DATA32_1.txt", "DATA32_1.txt");
    ASSERT_EQ(readInstanceFile(kDataFileName, instance_), ReadStatus::ok);
  }
};

TEST_F(DriverRunTest, TenReplicationsEarliestBestWinsTies) {
  writeFile("Fitness_Time.xls", "left over\n");
  writeFile("Replication_Seq_Cost.xls", "left over\n");
  evaluation_.reset(costSequence({}, 1000));
  // One move per replication: 700 seconds pass in each. Replications 2 and 3 both reach 800.
  const int found[kReplications] = {900, 800, 800, 950, 990, 850, 801, 999, 800, 900};
  std::vector<MoveStep> steps;
  for (int cost : found) steps.push_back(MoveStep{cost, cost});
  bool fitnessLogEmptied = false;
  int jobsWhileSearching = 0;
  moves_.setScript(steps, 2000, 700000);
  moves_.setHook([&](int n) {
    if (n == 0) fitnessLogEmptied = fs::file_size("Fitness_Time.xls") == 0;
    jobsWhileSearching = evaluation_.solvingAheadJobs();
  });
  RunState run;
  RunOptions options = seededRun(7u);
  options.jobs = 4;
  console_.clear();
  const int status = runGreatDeluge(options, context_, run, scriptedMoves_);
  const std::string console = console_.take();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fitnessLogEmptied);
  // The workers solve ahead for the search, and only for it; each initial plan is announced
  // right before its evaluation.
  EXPECT_EQ(jobsWhileSearching, 4);
  EXPECT_EQ(evaluation_.solvingAheadJobs(), 0);
  ASSERT_EQ(evaluation_.announcedGroups().size(), static_cast<size_t>(kReplications));
  ASSERT_EQ(evaluation_.evaluatedPlans().size(), static_cast<size_t>(kReplications));
  for (size_t r = 0; r < evaluation_.announcedGroups().size(); ++r) {
    EXPECT_EQ(evaluation_.announcedGroups()[r].evaluationsBefore, r);
    EXPECT_EQ(evaluation_.announcedGroups()[r].plans,
              std::vector<LayoutPlan>{evaluation_.evaluatedPlans()[r]});
  }
  EXPECT_EQ(run.overallBestCost, 800);
  EXPECT_EQ(markerId(run.overallBestPlan), 2 * 1 + 1);
  EXPECT_EQ(moves_.calls().size(), 10u);
  for (int r = 1; r <= kReplications; ++r)
    EXPECT_EQ(countOf(console, "REPLICATION " + std::to_string(r) + " IS COMMENCING\n"), 1);
  EXPECT_EQ(countOf(console, "REPLICATION 11"), 0);

  // Ten records, in replication order, after the emptied file.
  const std::string records = readFile("Replication_Seq_Cost.xls");
  EXPECT_EQ(records.rfind("left over", 0), std::string::npos);
  std::string expected;
  for (int r = 0; r < kReplications; ++r) {
    const int id = 2 * r + 1;
    expected += std::to_string(id % 6) + "\t" + std::to_string(id / 6 % 6) + "\t" +
                std::to_string(id / 36 % 6) +
                "\t0\t0\t0\t\n5\t5\t5\t5\t5\t5\t\n0\t0\t0\t0\t0\t0\t\n\n";
    expected += std::to_string(found[r]) + "\t 700.00\t 4\t \n\n";
  }
  EXPECT_EQ(records, expected);
  // Only a run asked for one writes a trace.
  EXPECT_FALSE(fs::exists("Search_trace.tsv"));
}

TEST_F(DriverRunTest, AFailedRecordEndsTheRunAndKeepsEarlierRecords) {
  evaluation_.reset(costSequence({}, 1000));
  moves_.setScript({}, 1000, 700000);
  // During replication 3 the record file is taken away and a folder put in its place.
  moves_.setHook([](int n) {
    if (n != 2) return;
    fs::rename("Replication_Seq_Cost.xls", "saved.xls");
    fs::create_directory("Replication_Seq_Cost.xls");
  });
  RunState run;
  CapturedOutput captured;
  console_.clear();
  const int status = runGreatDeluge(seededRun(7u), context_, run, scriptedMoves_);
  const std::string console = console_.take();
  const std::string errors = captured.err();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors,
            "Yazma Hatasi\nReplication_Seq_Cost.xls: cannot append to the result file: Is a "
            "directory\n");
  EXPECT_NE(console.find("REPLICATION 3 IS COMMENCING"), std::string::npos);
  EXPECT_EQ(console.find("REPLICATION 4"), std::string::npos);
  EXPECT_EQ(countOf(console, "MILP TOOK"), 2);
  EXPECT_EQ(countOf(readFile("saved.xls"), "\t \n\n"), 2);
}

RunOptions tracedRun() {
  RunOptions options = seededRun(7u);
  options.trace = true;
  return options;
}

TEST_F(DriverRunTest, ATracedRunStartsItsTraceWithTheHeaderAndTracesEveryReplication) {
  writeFile("Search_trace.tsv", "left over\n");
  evaluation_.reset(costSequence({}, 1000));
  // One move per replication, improving and resequenced; 700 seconds pass in each.
  const int found[kReplications] = {900, 800, 800, 950, 990, 850, 801, 999, 800, 900};
  std::vector<MoveStep> steps;
  for (int cost : found) steps.push_back(MoveStep{cost, cost});
  moves_.setScript(steps, 2000, 700000);
  RunState run;
  console_.clear();
  const int status = runGreatDeluge(tracedRun(), context_, run, scriptedMoves_);
  EXPECT_EQ(status, 0);
  std::string expected = std::string(kSearchTraceHeader) + "\n";
  for (int r = 1; r <= kReplications; ++r) {
    expected += traceLine(r, 0, 1000, 1000, 1000, true, 1000);
    expected += traceLine(r, 1, 1000, found[r - 1], found[r - 1], true, found[r - 1]);
  }
  EXPECT_EQ(readFile("Search_trace.tsv"), expected);
}

TEST_F(DriverRunTest, ATraceThatCannotBeWrittenStopsTheRun) {
  struct Case {
    const char* name;
    bool atStartUp;               // else during replication 3
    std::function<void()> block;  // puts something in the trace's place
    const char* reason;
  };
  const auto folder = [] {
    fs::remove("Search_trace.tsv");
    fs::create_directory("Search_trace.tsv");
  };
  const auto link = [] {
    fs::remove("Search_trace.tsv");
    fs::create_symlink("elsewhere.tsv", "Search_trace.tsv");
  };
  const char* const linkReason = "it is a symbolic link, and files are never written through links";
  const Case cases[] = {
      {"a folder at start-up", true, folder, "Is a directory"},
      {"a link at start-up", true, link, linkReason},
      {"a folder during the run", false, folder, "Is a directory"},
      {"a link during the run", false, link, linkReason},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name :
         {"Search_trace.tsv", "elsewhere.tsv", "Replication_Seq_Cost.xls", "Fitness_Time.xls"})
      fs::remove_all(name);
    if (c.atStartUp) c.block();
    evaluation_.reset(costSequence({}, 1000));
    moves_.setScript({}, 1000, 700000);
    if (!c.atStartUp)
      moves_.setHook([&c](int n) {
        if (n == 2) c.block();
      });
    RunState run;
    CapturedOutput captured;
    console_.clear();
    const int status = runGreatDeluge(tracedRun(), context_, run, scriptedMoves_);
    const std::string console = console_.take();
    const std::string errors = captured.err();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors, std::string(c.atStartUp ? "Okuma Hatasi\n" : "Yazma Hatasi\n") +
                          "Search_trace.tsv: cannot " + (c.atStartUp ? "create" : "append to") +
                          " the result file: " + c.reason + "\n");
    EXPECT_FALSE(fs::exists("elsewhere.tsv"));
    if (c.atStartUp) {
      EXPECT_TRUE(moves_.calls().empty());
      EXPECT_EQ(console.find("REPLICATION"), std::string::npos);
    } else {
      // The replication stops at the line it could not write; earlier records stay.
      EXPECT_NE(console.find("REPLICATION 3 IS COMMENCING"), std::string::npos);
      EXPECT_EQ(console.find("Replication 3 took"), std::string::npos);
      EXPECT_EQ(console.find("REPLICATION 4"), std::string::npos);
      EXPECT_EQ(countOf(readFile("Replication_Seq_Cost.xls"), "\t \n\n"), 2);
    }
  }
}

TEST_F(DriverRunTest, SeedGivenOrTakenFromTheCalendarTime) {
  random_.setSource(nullptr);
  ASSERT_EQ(startRun(seededRun(12345u), random_), 0);
  const int first = random_.next();
  EXPECT_EQ(first, RandomGenerator(12345u).next());

  const auto before = static_cast<uint32_t>(std::time(nullptr));
  ASSERT_EQ(startRun(RunOptions{}, random_), 0);
  const int drawn = random_.next();
  const auto after = static_cast<uint32_t>(std::time(nullptr));
  bool matches = false;
  for (uint32_t t = before; t <= after; ++t)
    matches = matches || RandomGenerator(t).next() == drawn;
  EXPECT_TRUE(matches);
}

struct StartUpFailure {
  const char* name;
  const char* dataText;     // the data file's text; nullptr for the small instance, "" for none
  const char* blockedFile;  // made a folder, so that it cannot be created
  const char* console;
  const char* errors;
  const char* fitnessLogAfter;      // nullptr: not a regular file
  const char* replicationLogAfter;  // nullptr: not a regular file
};

// Both logs hold an earlier run's text where no folder takes their place. A data file that is
// refused leaves them as they were; a log that cannot be created stops the run there.
TEST_F(DriverTest, StartUpFailuresStopBeforeTheSearch) {
  const fs::path data = fs::path(MLAYOUT_FIXTURES) / "run_small" / "DATA32_1.txt";
  const StartUpFailure cases[] = {
      {"time log cannot be created", nullptr, "Fitness_Time.xls", "",
       "Okuma Hatasi\nFitness_Time.xls: cannot create the result file: Is a directory\n", nullptr,
       "earlier records"},
      {"data file missing", "", nullptr, "error in reading",
       "DATA32_1.txt: cannot open the data file: No such file or directory\n", "earlier times",
       "earlier records"},
      {"data file malformed", "header\nheader\n1 0 10 x\n", nullptr, "",
       "DATA32_1.txt:3: distances, row 1: expected a number, found 'x'\n", "earlier times",
       "earlier records"},
      {"replication log cannot be created", nullptr, "Replication_Seq_Cost.xls", "",
       "Okuma Hatasi\nReplication_Seq_Cost.xls: cannot create the result file: Is a directory\n",
       "", nullptr},
  };
  for (const StartUpFailure& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<fs::path> leftOver;
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
      leftOver.push_back(entry.path());
    for (const fs::path& path : leftOver) fs::remove_all(path);
    if (c.dataText == nullptr) fs::copy_file(data, "DATA32_1.txt");
    if (c.dataText != nullptr && *c.dataText != '\0') writeFile("DATA32_1.txt", c.dataText);
    writeFile("Fitness_Time.xls", "earlier times");
    writeFile("Replication_Seq_Cost.xls", "earlier records");
    if (c.blockedFile != nullptr) {
      fs::remove(c.blockedFile);
      fs::create_directory(c.blockedFile);
    }
    moves_.setScript({}, 1000, 0);
    RunState run;
    CapturedOutput captured;
    console_.clear();
    const int status = runFromDataFile(seededRun(1u), run);
    const std::string console = console_.take();
    const std::string errors = captured.err();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(errors, c.errors);
    EXPECT_TRUE(moves_.calls().empty());
    const std::pair<const char*, const char*> logs[] = {
        {"Fitness_Time.xls", c.fitnessLogAfter},
        {"Replication_Seq_Cost.xls", c.replicationLogAfter}};
    for (const auto& [name, after] : logs) {
      SCOPED_TRACE(name);
      ASSERT_EQ(fs::is_regular_file(name), after != nullptr);
      if (after != nullptr) {
        EXPECT_EQ(readFile(name), after);
      }
    }
  }
}

}  // namespace
