#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "solver/solver_session.h"
#include "support/run_output.h"
#include "support/test_files.h"

// The two evaluators and the period answers, through the program itself: the direct evaluator
// gives the MILP's run, costs and optimum, its final values hold in the written model, and
// periods answered by their key give what the literal sequence gives.

namespace {

namespace fs = std::filesystem;

const fs::path kSmallData = fs::path(MLAYOUT_FIXTURES) / "run_small" / "DATA32_1.txt";
const fs::path kOptimumData = fs::path(MLAYOUT_FIXTURES) / "optimum_small.txt";

class Runs : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("mlayout-evaluators");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { removeScratchFolder(root_); }

  // A working folder `name` holding `data` as DATA32_1.txt.
  fs::path folder(const std::string& name, const fs::path& data = kSmallData) {
    const fs::path work = root_ / name;
    fs::create_directories(work);
    fs::copy_file(data, work / "DATA32_1.txt", fs::copy_options::overwrite_existing);
    return work;
  }

  ProgramRun run(const fs::path& work, const std::string& arguments) {
    return runInFolder(work, "MLAYOUT_STATS=1 " + shellQuoted(MLAYOUT_BINARY) + " " + arguments,
                       root_ / "stdout", root_ / "stderr");
  }

  fs::path root_;
};

// The console without the values of the final solution ("Y(0,1,2) = 1"): the direct
// evaluator's final solution may be another optimal one than the MILP's.
std::string withoutFinalValues(const std::string& console) {
  static const std::regex value(R"([A-Z]+\([0-9,]+\) = -?[0-9]+)");
  std::istringstream in(console);
  std::string kept, line;
  while (std::getline(in, line))
    if (!std::regex_match(line, value)) kept += line + "\n";
  return kept;
}

// The lines of "Best_results.xls" from "BEST SEQUENCE" up to "BINARY VARIABLES", and its
// objective: the best plan and its cost.
std::string planAndObjective(const std::string& report) {
  return report.substr(0, report.find("BINARY VARIABLES")) +
         report.substr(report.find("OBJECTIVE VALUE"));
}

std::string statsLine(const std::string& errors, const std::string& start) {
  const size_t at = errors.find(start);
  return at == std::string::npos ? "" : errors.substr(at, errors.find('\n', at) - at);
}

// The seeded run with the direct evaluator, in one process and with workers, gives the MILP's
// console, records and best plan, durations and the final solution's values aside; no period is
// solved by the MILP, and the final model is the same model.lp.
TEST_F(Runs, DirectEvaluatorGivesTheMilpsRun) {
  const fs::path milp = folder("milp");
  const fs::path direct = folder("direct");
  const fs::path directWorkers = folder("direct-workers");
  const ProgramRun reference = run(milp, "--seed 5 --jobs 1");
  ASSERT_EQ(reference.status, 0) << reference.err;
  const ProgramRun alone = run(direct, "--seed 5 --jobs 1 --evaluator direct");
  const ProgramRun workers = run(directWorkers, "--seed 5 --jobs 3 --evaluator=direct");
  for (const auto& [name, work, outcome] :
       {std::tuple<const char*, fs::path, ProgramRun>{"one process", direct, alone},
        {"workers", directWorkers, workers}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(maskDurations(withoutFinalValues(outcome.out)),
              maskDurations(withoutFinalValues(reference.out)));
    EXPECT_EQ(maskDurations(readFile(work / "Replication_Seq_Cost.xls")),
              maskDurations(readFile(milp / "Replication_Seq_Cost.xls")));
    EXPECT_EQ(planAndObjective(readFile(work / "Best_results.xls")),
              planAndObjective(readFile(milp / "Best_results.xls")));
    EXPECT_EQ(readFile(work / "model.lp"), readFile(milp / "model.lp"));
    // Nothing solved by the MILP; every period the direct evaluator's.
    EXPECT_EQ(statsLine(outcome.err, "solver stats: solved").rfind("solver stats: solved 0 ", 0),
              0u)
        << outcome.err;
    EXPECT_NE(statsLine(outcome.err, "direct stats: solved "), "") << outcome.err;
    EXPECT_NE(statsLine(outcome.err, "direct stats:").find(" handed to the MILP 0 "),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(readFile(work / "Run_settings.txt").find("evaluator direct\n"), std::string::npos);
  }
  EXPECT_NE(readFile(milp / "Run_settings.txt").find("evaluator milp\n"), std::string::npos);
}

// Every value of the direct evaluator's final solution (the values the report lists, 0 for the
// rest) passes the solver's own check of the written model of the plan, with the report's
// objective.
TEST_F(Runs, DirectFinalValuesHoldInTheWrittenModel) {
  const fs::path work = folder("direct");
  const ProgramRun outcome = run(work, "--seed 2 --jobs 1 --evaluator direct");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string report = readFile(work / "Best_results.xls");

  StandInSession solver;
  int status = 0;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  ASSERT_EQ(solver.CPXreadcopyprob(env, lp, (work / "model.lp").c_str(), nullptr), 0);
  const int columns = solver.CPXgetnumcols(env, lp);
  ASSERT_GT(columns, 0);
  std::vector<double> x(static_cast<size_t>(columns), 0.0);
  // A row: the label, the indices, "=", the value, each followed by a tab.
  static const std::regex row(R"(([A-Z]+)\([a-z,]+\)\t((?:[0-9]+\t)+)=\t([0-9]+)\t)");
  std::istringstream lines(report);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    std::string indices = match[2];
    for (char& c : indices) c = c == '\t' ? ',' : c;
    indices.pop_back();
    const std::string name = match[1].str() + "(" + indices + ")";
    int column = -1;
    ASSERT_EQ(solver.CPXgetcolindex(env, lp, name.c_str(), &column), 0) << name;
    x[static_cast<size_t>(column)] = std::stod(match[3]);
    ++rows;
  }
  EXPECT_GT(rows, 0);
  double objective = 0.0;
  std::string failure;
  EXPECT_EQ(solver.solverCheckValues(env, lp, x.data(), columns, &objective, failure), 0)
      << failure;
  const std::string objectiveLine = report.substr(report.find("OBJECTIVE VALUE\n") + 16);
  EXPECT_EQ(objective, std::stod(objectiveLine));
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
}

// `cost` and `optimum` give the same with either evaluator; with the direct one they write no
// model file.
TEST_F(Runs, CostAndOptimumAreTheSameWithEitherEvaluator) {
  const char* const plans[] = {
      "0 1 2 3 4 5/0 1 2 3 4 5/0 1 2 3 4 5",
      "5 4 3 2 1 0/0 1 2 3 4 5/1 0 2 3 5 4",
      // Rows that are no layout: costed as the re-sequencing's trials are.
      "0 0 0 0 0 0/1 1 1 1 1 1/0 1 2 0 0 0",
  };
  const fs::path milp = folder("milp", MLAYOUT_EXAMPLE);
  const fs::path direct = folder("direct", MLAYOUT_EXAMPLE);
  for (const char* plan : plans) {
    SCOPED_TRACE(plan);
    const ProgramRun reference = run(milp, std::string("cost --jobs 1 '") + plan + "'");
    const ProgramRun outcome = run(direct, std::string("cost --evaluator direct '") + plan + "'");
    EXPECT_EQ(outcome.status, reference.status);
    EXPECT_EQ(outcome.out, reference.out);
    EXPECT_FALSE(fs::exists(direct / "model.lp"));
  }
  for (const fs::path& data : {fs::path(MLAYOUT_EXAMPLE), kOptimumData}) {
    SCOPED_TRACE(data.string());
    const fs::path work = folder("optimum", data);
    const ProgramRun reference = run(work, "optimum --jobs 4");
    const ProgramRun outcome = run(work, "optimum --evaluator direct");
    ASSERT_EQ(reference.status, 0) << reference.err;
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, reference.out);
  }
}

// With the cache on, a period found before is answered by its period and row without a model;
// the run is the same as the literal sequence of --no-cache, which writes and solves every
// model, for either evaluator.
TEST_F(Runs, PeriodsAnsweredByTheirKeyGiveTheLiteralSequencesRun) {
  for (const char* evaluator : {"milp", "direct"}) {
    SCOPED_TRACE(evaluator);
    const std::string options =
        std::string("--seed 7 --jobs 1 --replications 2 --evaluator ") + evaluator;
    const fs::path keyed = folder(std::string("keyed-") + evaluator);
    const fs::path literal = folder(std::string("literal-") + evaluator);
    const ProgramRun fast = run(keyed, options);
    const ProgramRun slow = run(literal, options + " --no-cache");
    ASSERT_EQ(fast.status, 0) << fast.err;
    ASSERT_EQ(slow.status, 0) << slow.err;
    EXPECT_EQ(maskDurations(fast.out), maskDurations(slow.out));
    for (const char* file : {"Replication_Seq_Cost.xls", "Best_results.xls", "model.lp"})
      EXPECT_EQ(maskDurations(readFile(keyed / file)), maskDurations(readFile(literal / file)))
          << file;
    // The periods answered by their key are the reads the literal sequence solves again.
    EXPECT_NE(statsLine(fast.err, "solver stats: solved"),
              statsLine(slow.err, "solver stats: solved"));
  }
}

}  // namespace

namespace {

// The counts of "solver stats: groups G needed N solved here H spare answered A read R".
struct GroupCounts {
  long long groups = -1, needed = -1, here = -1, spare = -1, read = -1;
};

GroupCounts groupCounts(const std::string& errors) {
  static const std::regex line(
      R"(solver stats: groups (\d+) needed (\d+) solved here (\d+) spare answered (\d+) read (\d+))");
  std::smatch f;
  GroupCounts counts;
  const std::string text = statsLine(errors, "solver stats: groups ");
  if (std::regex_match(text, f, line))
    counts = {std::stoll(f[1]), std::stoll(f[2]), std::stoll(f[3]), std::stoll(f[4]),
              std::stoll(f[5])};
  return counts;
}

// On an instance whose period models are worth the workers, a seeded run with the direct
// evaluator prints and records the same with any number of workers; the groups' needed models
// that find every worker busy are solved by the main process, and spare work is read only where
// it was answered.
TEST_F(Runs, DirectRunsWithWorkersAreTheRunOfOneProcess) {
  const fs::path alone = folder("alone");
  const ProgramRun generated = run(alone,
                                   "generate --machines 10 --products 12 --periods 5 "
                                   "--seed 4 --out DATA32_1.txt");
  ASSERT_EQ(generated.status, 0) << generated.err;
  const std::string options = "--seed 3 --evaluator direct --replications 1 --iterations 8";
  const ProgramRun reference = run(alone, options + " --jobs 1");
  ASSERT_EQ(reference.status, 0) << reference.err;
  EXPECT_EQ(groupCounts(reference.err).groups, 0) << reference.err;
  for (int jobs : {2, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    const fs::path work = folder("jobs-" + std::to_string(jobs), alone / "DATA32_1.txt");
    const ProgramRun outcome = run(work, options + " --jobs " + std::to_string(jobs));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(maskDurations(outcome.out), maskDurations(reference.out));
    for (const char* file : {"Replication_Seq_Cost.xls", "Best_results.xls", "model.lp"})
      EXPECT_EQ(maskDurations(readFile(work / file)), maskDurations(readFile(alone / file)))
          << file;
    const GroupCounts counts = groupCounts(outcome.err);
    EXPECT_GT(counts.groups, 0) << outcome.err;
    EXPECT_GT(counts.here, 0) << outcome.err;
    EXPECT_LE(counts.here, counts.needed);
    EXPECT_LE(counts.read, counts.spare);
  }
}

}  // namespace
