// Short seeded runs of the program on generated data files of other sizes than the classic one,
// as a user makes them: `mlayout generate`, then the search on the file, then `mlayout cost` on
// the plans it recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/instance.h"
#include "data/instance_generator.h"
#include "data/instance_text.h"
#include "plan/plan.h"
#include "support/run_output.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

std::vector<int> numbersOf(const std::string& line) {
  std::vector<int> numbers;
  std::istringstream in(line);
  for (int number; in >> number;) numbers.push_back(number);
  return numbers;
}

struct RunSizes {
  int machines, products, periods;
  int seed;               // of the generated file
  const char* tightness;  // a tight file's models solve fast
};

std::string sizesName(const RunSizes& sizes) {
  return std::to_string(sizes.machines) + "x" + std::to_string(sizes.products) + "x" +
         std::to_string(sizes.periods);
}

// One record of "Replication_Seq_Cost.xls".
struct Record {
  std::vector<std::string> planLines;
  LayoutPlan plan;
  int cost = 0;
  int evaluations = 0;
};

// The records of a run, each T plan lines of N machine numbers (a permutation), an empty line,
// the cost, seconds and evaluations, and an empty line.
std::vector<Record> readRecords(const std::string& text, const RunSizes& sizes) {
  std::vector<Record> records;
  const std::vector<std::string> lines = splitLines(text);
  const size_t length = static_cast<size_t>(sizes.periods) + 3;
  EXPECT_EQ(lines.size() % length, 0u) << text;
  std::string planLine;
  for (int u = 0; u < sizes.machines; ++u) planLine += R"(\d+\t)";
  const std::regex planFormat(planLine);
  const std::regex summary(R"((-?\d+)\t (\d+\.\d\d)\t (\d+)\t )");
  for (size_t at = 0; at + length <= lines.size(); at += length) {
    SCOPED_TRACE("record at line " + std::to_string(at + 1));
    Record record;
    for (size_t n = at; n < at + static_cast<size_t>(sizes.periods); ++n) {
      EXPECT_TRUE(std::regex_match(lines[n], planFormat)) << lines[n];
      record.planLines.push_back(lines[n]);
      record.plan.push_back(numbersOf(lines[n]));
      PlanRow sorted = record.plan.back();
      std::sort(sorted.begin(), sorted.end());
      PlanRow machines(static_cast<size_t>(sizes.machines));
      std::iota(machines.begin(), machines.end(), 0);
      EXPECT_EQ(sorted, machines) << "not a permutation: " << lines[n];
    }
    EXPECT_EQ(lines[at + length - 3], "");
    std::smatch fields;
    EXPECT_TRUE(std::regex_match(lines[at + length - 2], fields, summary))
        << lines[at + length - 2];
    if (fields.size() == 4) {
      record.cost = std::stoi(fields[1]);
      record.evaluations = std::stoi(fields[3]);
    }
    EXPECT_EQ(lines[at + length - 1], "");
    records.push_back(record);
  }
  return records;
}

// A family of the final model's rows in "Best_results.xls": its heading, the label of its rows
// and what each index counts (m machines, p products, t periods).
struct ReportFamily {
  const char* heading;
  const char* label;
  const char* indexKinds;
};

const ReportFamily kReportFamilies[] = {
    {"Y (BINARY)", "Y(i,q,s)", "mpt"},       {"US (BINARY)", "US(i,s)", "mt"},
    {"Z (BINARY)", "Z(i,k,q,r,s)", "mmppt"}, {"F (INTEGER)", "F(i,k,t)", "mmt"},
    {"H (INTEGER)", "H(i,s)", "mt"},         {"ZZ (INTEGER)", "ZZ(i,q,s)", "mpt"},
    {"W (INTEGER)", "W(i,k,t,r,s)", "mmppt"}};

// A row of the report: its indices and its value.
struct ReportRow {
  std::vector<int> indices;
  long long value = 0;
};

// The rows of the report by family label, checked against the sizes: the sections in order,
// every row of its section's family with indices in range and periods in order.
std::map<std::string, std::vector<ReportRow>> readReportRows(const std::vector<std::string>& lines,
                                                             size_t first, const RunSizes& sizes) {
  std::map<std::string, std::vector<ReportRow>> rows;
  const std::vector<std::string> sections = {
      "BINARY VARIABLES", "Y (BINARY)",  "US (BINARY)",  "Z (BINARY)",  "", "INTEGER VARIABLES",
      "F (INTEGER)",      "H (INTEGER)", "ZZ (INTEGER)", "W (INTEGER)", "", "OBJECTIVE VALUE"};
  size_t next = 0;
  const ReportFamily* family = nullptr;
  const std::regex row(R"(([A-Z]+\([a-z,]+\))\t((\d+\t)+)=\t(-?\d+)\t)");
  for (size_t n = first; n + 1 < lines.size(); ++n) {
    if (next < sections.size() && lines[n] == sections[next]) {
      family = nullptr;
      for (const ReportFamily& f : kReportFamilies)
        if (lines[n] == f.heading) family = &f;
      ++next;
      continue;
    }
    std::smatch fields;
    if (family == nullptr || !std::regex_match(lines[n], fields, row) ||
        fields[1] != family->label) {
      ADD_FAILURE() << "line " << n + 1 << " is no row of its section: " << lines[n];
      continue;
    }
    ReportRow reported{numbersOf(fields[2]), std::stoll(fields[4])};
    const std::string kinds = family->indexKinds;
    EXPECT_EQ(reported.indices.size(), kinds.size()) << lines[n];
    for (size_t j = 0; j < kinds.size() && j < reported.indices.size(); ++j) {
      const int range = kinds[j] == 'm'   ? sizes.machines
                        : kinds[j] == 'p' ? sizes.products
                                          : sizes.periods;
      EXPECT_GE(reported.indices[j], 0) << lines[n];
      EXPECT_LT(reported.indices[j], range) << lines[n];
    }
    std::vector<ReportRow>& familyRows = rows[family->label];
    if (!familyRows.empty() && !reported.indices.empty()) {
      EXPECT_LE(familyRows.back().indices.back(), reported.indices.back())
          << "periods out of order at line " << n + 1;
    }
    familyRows.push_back(reported);
  }
  EXPECT_EQ(next, sections.size());
  return rows;
}

// A scratch folder holding the data file, the working folders of the runs and one for the cost
// command.
class RunAtOtherSizes : public ::testing::TestWithParam<RunSizes> {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("mlayout-run-sizes");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { removeScratchFolder(root_); }

  // Runs `mlayout ARGUMENTS` in `folder` under the root; its streams go to files beside it.
  ProgramRun run(const std::string& folder, const std::string& arguments) const {
    fs::create_directories(root_ / folder);
    return runInFolder(root_ / folder, shellQuoted(MLAYOUT_BINARY) + " " + arguments,
                       root_ / (folder + ".out"), root_ / (folder + ".err"));
  }

  std::string result(const std::string& folder, const char* name) const {
    return readFile(root_ / folder / name);
  }

  fs::path root_;
};

TEST_P(RunAtOtherSizes, RecordsPlansOfTheSizesWithTheirCostsAndTheFinalModelOfTheSizes) {
  const RunSizes sizes = GetParam();
  const ProgramRun generated =
      run("data", "generate --machines " + std::to_string(sizes.machines) + " --products " +
                      std::to_string(sizes.products) + " --periods " +
                      std::to_string(sizes.periods) + " --seed " + std::to_string(sizes.seed) +
                      " --tightness " + sizes.tightness + " --out data.txt");
  ASSERT_EQ(generated.status, 0) << generated.err;
  Instance data;
  ASSERT_EQ(readInstanceFile((root_ / "data" / "data.txt").string(), data), ReadStatus::ok);
  ASSERT_EQ(data.machines, sizes.machines);
  ASSERT_EQ(data.products, sizes.products);
  ASSERT_EQ(data.periods, sizes.periods);

  // The same run twice, and once with workers solving ahead, side by side.
  const std::string search = "--data ../data/data.txt --seed 4 --replications 2 --iterations 3";
  const std::string folders[] = {"first", "again", "workers"};
  const std::string jobs[] = {" --jobs 1", " --jobs 1", " --jobs 3"};
  ProgramRun runs[3];
  {
    std::vector<std::thread> threads;
    for (int n = 0; n < 3; ++n)
      threads.emplace_back([&, n] { runs[n] = run(folders[n], search + jobs[n]); });
    for (std::thread& thread : threads) thread.join();
  }
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(folders[n]);
    ASSERT_EQ(runs[n].status, 0) << runs[n].err;
    EXPECT_EQ(runs[n].err, "");
  }

  const std::vector<Record> records =
      readRecords(result("first", "Replication_Seq_Cost.xls"), sizes);
  ASSERT_EQ(records.size(), 2u);
  int evaluations = 0;
  for (const Record& record : records) evaluations += record.evaluations;
  const std::vector<std::string> timeLog = splitLines(result("first", "Fitness_Time.xls"));
  ASSERT_FALSE(timeLog.empty());
  EXPECT_EQ(static_cast<int>(timeLog.size()) - 1, evaluations);

  // Each record's cost is what the cost command gives for its plan.
  for (const Record& record : records) {
    std::string plan;
    for (const std::string& line : record.planLines) plan += (plan.empty() ? "" : "/") + line;
    const ProgramRun cost = run("cost", "cost --data ../data/data.txt --jobs 1 '" + plan + "'");
    ASSERT_EQ(cost.status, 0) << cost.err;
    EXPECT_EQ(cost.out.substr(0, cost.out.find('\n')), std::to_string(record.cost)) << plan;
  }

  // The console's best cost, twice, and its listing are those of the cheapest record.
  const Record& cheapest =
      *std::min_element(records.begin(), records.end(),
                        [](const Record& a, const Record& b) { return a.cost < b.cost; });
  const std::vector<std::string> console = splitLines(runs[0].out);
  const std::regex bestCostLine(R"(Best Cost= +(-?\d+))");
  std::vector<int> bestCosts;
  for (size_t n = 0; n < console.size(); ++n) {
    std::smatch cost;
    if (std::regex_match(console[n], cost, bestCostLine)) bestCosts.push_back(std::stoi(cost[1]));
    if (console[n] == "Best Sequence =" && n + sizes.periods < console.size()) {
      EXPECT_EQ(std::vector<std::string>(console.begin() + n + 1,
                                         console.begin() + n + 1 + sizes.periods),
                cheapest.planLines);
    }
  }
  EXPECT_EQ(bestCosts, (std::vector<int>{cheapest.cost, cheapest.cost}));

  // "Best_results.xls": the best plan, then the final model's rows of these sizes.
  const std::vector<std::string> report = splitLines(result("first", "Best_results.xls"));
  const size_t rowsFrom = 2 + static_cast<size_t>(sizes.periods);
  ASSERT_GT(report.size(), rowsFrom);
  EXPECT_EQ(report[0], "BEST SEQUENCE");
  EXPECT_EQ(std::vector<std::string>(report.begin() + 1, report.begin() + rowsFrom - 1),
            cheapest.planLines);
  EXPECT_EQ(report[rowsFrom - 1], "");
  const std::map<std::string, std::vector<ReportRow>> rows =
      readReportRows(report, rowsFrom, sizes);
  EXPECT_EQ(report.back(), std::to_string(cheapest.cost) + "\t");
  // Every product is served in every period, by a machine that can serve it.
  std::set<std::pair<int, int>> served;
  if (rows.count("Y(i,q,s)") != 0) {
    for (const ReportRow& y : rows.at("Y(i,q,s)")) {
      EXPECT_EQ(y.value, 1);
      EXPECT_EQ(data.capable[y.indices[0]][y.indices[1]], 1)
          << "machine " << y.indices[0] << ", product " << y.indices[1];
      served.insert({y.indices[1], y.indices[2]});
    }
  }
  EXPECT_EQ(static_cast<int>(served.size()), sizes.products * sizes.periods);
  // The objective is the flows at the distances of the best plan's locations, with its
  // rearrangement cost.
  long long objective = 0;
  for (size_t s = 1; s < cheapest.plan.size(); ++s)
    for (size_t u = 0; u < cheapest.plan[s].size(); ++u)
      if (cheapest.plan[s][u] != cheapest.plan[s - 1][u]) objective += data.rearrangementCost[u];
  if (rows.count("F(i,k,t)") != 0) {
    for (const ReportRow& f : rows.at("F(i,k,t)")) {
      const PlanRow& row = cheapest.plan[static_cast<size_t>(f.indices[2])];
      const auto location = [&row](int machine) {
        return std::find(row.begin(), row.end(), machine) - row.begin();
      };
      objective += f.value * data.distance[location(f.indices[0])][location(f.indices[1])];
    }
  }
  EXPECT_EQ(objective, cheapest.cost);

  // The same seed gives the same run, with or without workers: durations aside.
  for (int n = 1; n < 3; ++n) {
    SCOPED_TRACE(folders[n]);
    for (const char* name : {"Replication_Seq_Cost.xls", "Fitness_Time.xls"})
      EXPECT_EQ(maskDurations(result(folders[n], name)), maskDurations(result("first", name)))
          << name;
    EXPECT_EQ(result(folders[n], "Best_results.xls"), result("first", "Best_results.xls"));
    EXPECT_EQ(maskDurations(runs[n].out), maskDurations(runs[0].out));
  }
}

// Generated files whose models solve in milliseconds; 7 x 6 x 3 tight with seed 4 is one.
INSTANTIATE_TEST_SUITE_P(Generated, RunAtOtherSizes,
                         ::testing::Values(RunSizes{2, 1, 1, 3, "medium"},
                                           RunSizes{4, 5, 2, 3, "medium"},
                                           RunSizes{7, 6, 3, 4, "tight"}),
                         [](const ::testing::TestParamInfo<RunSizes>& info) {
                           return "Of" + sizesName(info.param);
                         });

// Data drawn without any solution (here a period whose demands the machines able to serve them
// cannot hold) is refused by generate and no file is written; the MILP finds no solution in that
// period either. Data with a solution is written as drawn.
TEST(GenerateCommand, RefusesDataWithoutSolutionAndWritesTheRest) {
  const fs::path root = makeScratchFolder("mlayout-generate");
  ASSERT_FALSE(root.empty());
  struct Case {
    GeneratorSettings settings;
    int periodWithoutSolution;  // -1: the data has a solution
  };
  const Case cases[] = {
      {{4, 5, 2, 2, Tightness::tight}, 1},
      {{5, 6, 2, 4, Tightness::tight}, 0},
      {{4, 5, 2, 1, Tightness::tight}, -1},
      {{4, 5, 2, 3, Tightness::medium}, -1},
  };
  for (const Case& c : cases) {
    const GeneratorSettings& g = c.settings;
    const std::string name = std::to_string(g.machines) + "x" + std::to_string(g.products) + "x" +
                             std::to_string(g.periods) + "-" + tightnessName(g.tightness) + "-" +
                             std::to_string(g.seed);
    SCOPED_TRACE(name);
    const ProgramRun generated = runInFolder(
        root,
        shellQuoted(MLAYOUT_BINARY) + " generate --machines " + std::to_string(g.machines) +
            " --products " + std::to_string(g.products) + " --periods " +
            std::to_string(g.periods) + " --seed " + std::to_string(g.seed) + " --tightness " +
            tightnessName(g.tightness) + " --out " + name + ".txt",
        name + ".out", name + ".err");
    const std::string drawn = instanceText(generateInstance(g));
    if (c.periodWithoutSolution < 0) {
      EXPECT_EQ(generated.status, 0) << generated.err;
      EXPECT_EQ(generated.err, "");
      EXPECT_EQ(readFile(root / (name + ".txt")), drawn);
      continue;
    }
    EXPECT_EQ(generated.status, 1);
    EXPECT_EQ(generated.err.rfind("mlayout generate: the data drawn has no solution in period " +
                                      std::to_string(c.periodWithoutSolution) + " (",
                                  0),
              0u)
        << generated.err;
    EXPECT_NE(generated.err.find("); try another --seed or a looser --tightness\n"),
              std::string::npos)
        << generated.err;
    EXPECT_FALSE(fs::exists(root / (name + ".txt")));
    // The MILP on the same data, written here, agrees.
    writeFile(root / (name + "-drawn.txt"), drawn);
    std::string plan;
    for (int s = 0; s < g.periods; ++s) {
      if (s > 0) plan += "/";
      for (int u = 0; u < g.machines; ++u) plan += (u > 0 ? " " : "") + std::to_string(u);
    }
    const ProgramRun milp = runInFolder(root,
                                        shellQuoted(MLAYOUT_BINARY) + " cost --evaluator milp " +
                                            "--jobs 1 --data " + name + "-drawn.txt '" + plan + "'",
                                        name + "-cost.out", name + "-cost.err");
    EXPECT_EQ(milp.status, 1);
    EXPECT_NE(milp.out.find("period " + std::to_string(c.periodWithoutSolution) + " none\n"),
              std::string::npos)
        << milp.out;
  }
  removeScratchFolder(root);
}

}  // namespace
