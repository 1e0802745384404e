/*
 * Checks the readers of a run's result files: the replication log, the final report, the search
 * trace and the optimum file. The read functions are given paths and the parse functions text, so
 * malformed input is made by editing a fixture's text in memory and needs no file. A refusal is
 * compared with its message, which names the file, the line and what was found there. One test
 * feeds the report writer's output back to the reader, and the last two cover missing, oversized
 * and endless files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/instance.h"
#include "end_of_run/end_of_run.h"
#include "eval/evaluation.h"
#include "result_files/result_files.h"
#include "search/driver.h"
#include "support/collected_console.h"
#include "support/example_instance.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// The fixture folder itself and not a copy, so the tests only read from it; changes are made to
// the text in memory.
const fs::path kRun = fs::path(MLAYOUT_FIXTURES) / "report_run";

std::string fixtureText(const std::string& name) { return readFile(kRun / name); }

// The fixture's text with the first `from` replaced by `to`.
std::string edited(const std::string& name, const std::string& from, const std::string& to) {
  // Works on a copy of the text, so one case cannot influence another.
  std::string text = fixtureText(name);
  const size_t at = text.find(from);
  // Not fatal, because the fatal assertions of the framework cannot be used in a function that
  // returns a value. If `from` is missing the test is marked as failed and the text comes back
  // unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// One row per period, the entry at index u being the machine on location u. It is the plan of
// replication 4 in the log and also the plan of the final report.
const LayoutPlan kBestPlan = {{{0, 1, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5}, {1, 0, 2, 3, 5, 4}}};

TEST(ReplicationLog, ReadsTheTenRecordsOfARun) {
  std::vector<ReplicationRecord> records;
  std::string error;
  ASSERT_EQ(readReplicationLog((kRun / "Replication_Seq_Cost.xls").string(), records, error),
            ResultStatus::ok)
      << error;
  ASSERT_EQ(records.size(), static_cast<size_t>(kReplications));
  // Rows are checked at the start, in the middle and at the end of the log, so a reader that slips
  // by a record or a line is noticed.
  EXPECT_EQ(records[0].plan,
            (LayoutPlan{{{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}}}));
  EXPECT_EQ(records[0].cost, 490);
  EXPECT_DOUBLE_EQ(records[0].seconds, 1.52);
  EXPECT_EQ(records[0].evaluations, 188);
  EXPECT_EQ(records[3].plan, kBestPlan);
  EXPECT_EQ(records[9].cost, 490);
  EXPECT_EQ(records[9].evaluations, 131);
  // Replications 4 and 7 both reach 360: the earlier one holds the run's best plan.
  EXPECT_EQ(records[6].cost, 360);
  // The result is an index from 0, so 3 stands for replication 4. Index 6 has the same cost, and a
  // comparison that let equal costs replace the best would return it.
  EXPECT_EQ(bestRecordIndex(records), 3);
}

TEST(ReplicationLog, MalformedRecordsNameTheFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::string name = "Replication_Seq_Cost.xls";
  const Case cases[] = {
      {"empty file", "", name + ":1: the file holds no complete record"},
      {"record cut inside its plan",
       edited(name, "3\t4\t5\t0\t1\t2\t\n\n490\t 1.06\t 131\t \n\n", ""),
       name + ":57: the file ends inside the record after 9 complete records"},
      {"eleventh record cut after its first plan line",
       fixtureText(name) + fixtureText(name).substr(0, fixtureText(name).find('\n') + 1),
       name + ":62: the file ends inside the record after 10 complete records"},
      {"machine out of range", edited(name, "5\t4\t3\t2\t1\t0", "5\t4\t3\t2\t1\t6"),
       name + ":7: record 2, period 0: expected a machine number from 0 to 5, found '6'"},
      {"machine twice", edited(name, "5\t4\t3\t2\t1\t0", "5\t4\t3\t2\t1\t1"),
       name + ":7: record 2, period 0: machine 1 stands on two locations of the row"},
      {"short plan row", edited(name, "5\t3\t4\t2\t1\t0\t", "5\t3\t4\t2\t1\t"),
       name + ":9: record 2, period 2: expected a plan row of 6 machine numbers, found "
              "'5\\t3\\t4\\t2\\t1\\t'"},
      {"cost not a number", edited(name, "433\t", "43x\t"),
       name + ":11: record 2: expected a cost, found '43x'"},
      {"cost beyond 32 bits", edited(name, "433\t", "2147483648\t"),
       name + ":11: record 2: expected a cost, found '2147483648'"},
      {"negative seconds", edited(name, " 2.07\t", " -2.07\t"),
       name + ":11: record 2: expected seconds, found '-2.07'"},
      {"seconds without digits after the point", edited(name, " 2.07\t", " 2.\t"),
       name + ":11: record 2: expected seconds, found '2.'"},
      {"negative evaluations", edited(name, " 240\t", " -240\t"),
       name + ":11: record 2: expected a number of evaluations, found '-240'"},
      {"evaluations missing", edited(name, "433\t 2.07\t 240\t \n", "433\t 2.07\t \n"),
       name + ":11: record 2: expected cost, seconds and evaluations, found '433\\t 2.07\\t '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ReplicationRecord> records;
    std::string error;
    // The message is compared in full, and the list must be empty even where complete records
    // stand before the bad one: a caller gets all records or none.
    EXPECT_FALSE(parseReplicationLog(c.text, name, records, error));
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(records.empty());
  }
}

// A run writes one record per replication it finishes: however many it was set to run.
TEST(ReplicationLog, LogsOfAnyNumberOfReplicationsAreRead) {
  const std::string name = "Replication_Seq_Cost.xls";
  // Takes out the whole tenth record, its three equal rows as well as its numbers. The cut case of
  // the test above leaves two rows standing, which is why that one is refused and this one is
  // read.
  const std::string nine = edited(
      name, "3\t4\t5\t0\t1\t2\t\n3\t4\t5\t0\t1\t2\t\n3\t4\t5\t0\t1\t2\t\n\n490\t 1.06\t 131\t \n\n",
      "");
  // The first three rows have 13 characters each, so the line end of the third is at offset 38 and
  // the empty line at 39. Searching from 40 passes over that pair and finds the one after the line
  // of numbers; the + 2 keeps both of its line ends.
  const std::string first = fixtureText(name).substr(0, fixtureText(name).find("\n\n", 40) + 2);
  const struct {
    const char* what;
    std::string text;
    size_t records;
  } cases[] = {
      {"one record", first, 1},
      {"nine records", nine, 9},
      {"twenty records", fixtureText(name) + fixtureText(name), 20},
  };
  // The count comes from the text alone. Neither fewer nor more than kReplications records is an
  // error, as long as the last one is complete.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ReplicationRecord> records;
    std::string error;
    ASSERT_TRUE(parseReplicationLog(c.text, name, records, error)) << error;
    EXPECT_EQ(records.size(), c.records);
  }
}

TEST(ReplicationLog, LineEndsWithCarriageReturnsAndExtraBlankLinesAreRead) {
  std::string text;
  // Each line end becomes a carriage return, a line feed and one more line feed. Empty lines thus
  // appear even between the plan rows of one record, so the reader cannot rely on an empty line to
  // tell where a plan ends.
  for (char c : fixtureText("Replication_Seq_Cost.xls"))
    text += c == '\n' ? std::string("\r\n\n") : std::string(1, c);
  std::vector<ReplicationRecord> records;
  std::string error;
  ASSERT_TRUE(parseReplicationLog(text, "x", records, error)) << error;
  // Record 4 lies behind many of the added lines, so its plan and cost are right only if all of
  // them were skipped.
  EXPECT_EQ(records[3].plan, kBestPlan);
  EXPECT_EQ(records[3].cost, 360);
}

// The listing of a plan as the program writes it: per period one "%hu\t" field per location and
// a line end, then an empty line.
std::string listingOf(const LayoutPlan& plan) {
  // The tab after the last machine belongs to the format, which is why rows quoted in the messages
  // end in one.
  std::string text;
  for (const PlanRow& row : plan) {
    for (int machine : row) text += std::to_string(machine) + "\t";
    text += "\n";
  }
  return text + "\n";
}

// A log of ten records of `plan`, the record numbered `odd` (from 0) holding `oddPlan` instead.
std::string replicationLogOf(const LayoutPlan& plan, int odd = -1, const LayoutPlan& oddPlan = {}) {
  std::string text;
  // With the default `odd` of -1 no record number matches and all ten hold `plan`. The numbers
  // 490, 1.52 and 188 are the same in each record, and the test below reads the cost and the
  // evaluations back.
  for (int n = 0; n < kReplications; ++n)
    text += listingOf(n == odd ? oddPlan : plan) + "490\t 1.52\t 188\t \n\n";
  return text;
}

// The machines of a log's plans come from its first row and the periods from its first listing,
// whatever they are; every other row and listing must have the same sizes.
TEST(ReplicationLog, PlansOfOtherSizesTakeTheSizesOfTheFirstRecord) {
  const LayoutPlan fourByTwo = {{3, 1, 0, 2}, {0, 1, 2, 3}};
  // The widest row the reader takes, with the machines from 39 down to 0, so that numbers of two
  // digits are read too.
  PlanRow forty(40);
  for (int u = 0; u < 40; ++u) forty[u] = 39 - u;
  const LayoutPlan fortyByOne = {forty};
  const LayoutPlan twoByFive = {{0, 1}, {1, 0}, {0, 1}, {1, 0}, {1, 0}};
  // Serves good and bad logs alike: an empty `message` means that the log must be read, and `plan`
  // is compared only then.
  struct Case {
    const char* what;
    std::string text;
    LayoutPlan plan;      // of every record when read
    std::string message;  // empty when read
  };
  const std::string name = "Replication_Seq_Cost.xls";
  const Case cases[] = {
      {"4 machines, 2 periods", replicationLogOf(fourByTwo), fourByTwo, ""},
      {"40 machines, 1 period", replicationLogOf(fortyByOne), fortyByOne, ""},
      {"2 machines, 5 periods", replicationLogOf(twoByFive), twoByFive, ""},
      {"a row of 5 in the second record",
       replicationLogOf(fourByTwo, 1, {{3, 1, 0, 2, 4}, {0, 1, 2, 3}}),
       {},
       name + ":6: record 2, period 0: expected a plan row of 4 machine numbers, found "
              "'3\\t1\\t0\\t2\\t4\\t'"},
      {"machine 4 of 4",
       replicationLogOf(fourByTwo, 2, {{3, 1, 0, 2}, {0, 1, 4, 3}}),
       {},
       name + ":12: record 3, period 1: expected a machine number from 0 to 3, found '4'"},
      {"a third period in the second record",
       replicationLogOf(fourByTwo, 1, {{3, 1, 0, 2}, {0, 1, 2, 3}, {0, 1, 2, 3}}),
       {},
       name + ":8: record 2: expected cost, seconds and evaluations, found "
              "'0\\t1\\t2\\t3\\t'"},
      {"one machine",
       replicationLogOf({{0}, {0}}),
       {},
       name + ":1: record 1, period 0: expected a plan row of 2 to 40 machine numbers, found "
              "'0\\t'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ReplicationRecord> records;
    std::string error;
    const bool read = parseReplicationLog(c.text, name, records, error);
    // Compared for good logs as well: `error` must stay empty when the log is read.
    EXPECT_EQ(error, c.message);
    if (!c.message.empty()) {
      EXPECT_FALSE(read);
      continue;
    }
    ASSERT_TRUE(read);
    ASSERT_EQ(records.size(), static_cast<size_t>(kReplications));
    for (const ReplicationRecord& record : records) EXPECT_EQ(record.plan, c.plan);
    EXPECT_EQ(records[9].cost, 490);
    EXPECT_EQ(records[9].evaluations, 188);
  }
}

TEST(BestResults, ReadsThePlanEveryVariableRowAndTheObjective) {
  BestResults best;
  std::string error;
  ASSERT_EQ(readBestResults((kRun / "Best_results.xls").string(), best, error), ResultStatus::ok)
      << error;
  EXPECT_EQ(best.plan, kBestPlan);
  EXPECT_TRUE(best.solved);
  EXPECT_EQ(best.objective, 360.0);
  // 18 Y, 18 US, 90 Z, 9 F, 18 H, 18 ZZ, 9 W rows.
  EXPECT_EQ(best.variables.size(), 180u);
  int count[7] = {};
  // The stems in the order of the report's sections, so that count[f] belongs to stems[f]. Z and
  // ZZ are different stems, and a reader that compared only the beginning would mix up their
  // counts.
  const char* stems[7] = {"Y", "US", "Z", "F", "H", "ZZ", "W"};
  for (const ReportedVariable& v : best.variables) {
    for (int f = 0; f < 7; ++f) count[f] += v.stem == stems[f];
  }
  EXPECT_EQ(count[0], 18);
  EXPECT_EQ(count[2], 90);
  EXPECT_EQ(count[3], 9);
  EXPECT_EQ(count[6], 9);
  // The rows keep the order of the file. The 18 Y, 18 US and 90 Z rows take indices 0 to 125, so F
  // starts at 126 and this is its fifth row.
  const ReportedVariable& f = best.variables[18 + 18 + 90 + 4];  // F(0,2,1) = 7
  EXPECT_EQ(f.stem, "F");
  EXPECT_EQ(f.indices, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(f.value, 7.0);
  // The very last row, with five indices, shows that reading went on to the end of the last
  // section.
  const ReportedVariable& w = best.variables.back();  // W(5,0,5,0,2) = 2
  EXPECT_EQ(w.stem, "W");
  EXPECT_EQ(w.indices, (std::vector<int>{5, 0, 5, 0, 2}));
  EXPECT_EQ(w.value, 2.0);
}

// Joins writer and reader: a change to the format of the one that the other does not follow fails
// here, even when the fixture still reads well.
TEST(BestResults, ReadsWhatTheFinalReportWrites) {
  // The real report of the hand-made run's best plan, solved by the solver stand-in.
  std::string error;
  Instance instance;
  ASSERT_TRUE(parseInstance(fixtureText("DATA32_1.txt"), "DATA32_1.txt", instance, error)) << error;
  Evaluation evaluation(instance);
  // The report is written to the working folder under its fixed name, so the test moves into a
  // scratch folder first and reads the file back from there.
  const ScratchWorkingFolder folder("mlayout-results-report");
  ASSERT_FALSE(folder.path().empty());
  CollectedConsole console;
  const ReportResult report = reportBestPlan(console, evaluation, kBestPlan);
  ASSERT_EQ(report.status, ReportStatus::solved);

  BestResults best;
  // A missing or half-written report ends the test here, before its contents are looked at.
  const ResultStatus status =
      readBestResults((folder.path() / "Best_results.xls").string(), best, error);
  ASSERT_EQ(status, ResultStatus::ok) << error;
  EXPECT_EQ(best.plan, kBestPlan);
  EXPECT_TRUE(best.solved);
  EXPECT_EQ(best.objective, 360.0);
  // The cost the report returns and the objective read from its file must be the same number.
  EXPECT_EQ(report.cost, 360);
  // Each machine serves only its own product, so every flow is one product pair's transfer.
  std::vector<std::vector<int>> flows;
  std::vector<std::vector<int>> served;
  for (const ReportedVariable& v : best.variables) {
    // Keeps the two machines, the period and the amount of each F row. The value is held as a
    // floating-point number, and the reader takes only whole ones, so the conversion loses
    // nothing.
    if (v.stem == "F") flows.push_back({v.indices[0], v.indices[1], v.indices[2], int(v.value)});
    if (v.stem == "Y") served.push_back(v.indices);
  }
  // Compared as a list and not as a set, so the order counts too: by period, then by the machine
  // the flow leaves. The first entry is a flow of 5 from machine 0 to machine 1 in period 0.
  EXPECT_EQ(flows, (std::vector<std::vector<int>>{{0, 1, 0, 5},
                                                  {1, 0, 0, 2},
                                                  {2, 5, 0, 4},
                                                  {3, 4, 0, 3},
                                                  {0, 2, 1, 7},
                                                  {4, 1, 1, 1},
                                                  {0, 4, 2, 1},
                                                  {3, 5, 2, 6},
                                                  {5, 0, 2, 2}}));
  // Six machines in three periods with one product each.
  ASSERT_EQ(served.size(), 18u);
  // The first index is the machine and the second the product; they are equal in this instance.
  for (const std::vector<int>& y : served) EXPECT_EQ(y[0], y[1]);
}

// A report of 4 machines and 2 periods: its machine indices run to 3, its periods to 1; line
// ends with carriage returns and extra blank lines are read as in the replication log.
TEST(BestResults, AReportOfOtherSizesIsReadWithThePlansSizes) {
  const LayoutPlan plan = {{3, 1, 0, 2}, {0, 1, 2, 3}};
  const std::string report = "BEST SEQUENCE\n" + listingOf(plan) +
                             "BINARY VARIABLES\nY (BINARY)\nY(i,q,s)\t3\t7\t1\t=\t1\t\n"
                             "US (BINARY)\nZ (BINARY)\n\nINTEGER VARIABLES\nF (INTEGER)\n"
                             "F(i,k,t)\t3\t2\t0\t=\t5\t\nH (INTEGER)\nZZ (INTEGER)\n"
                             "W (INTEGER)\n\nOBJECTIVE VALUE\n17\t";
  std::string spread;
  // The same spreading as for the replication log: each line end gets a carriage return in front
  // and an empty line behind.
  for (char c : report) spread += c == '\n' ? std::string("\r\n\n") : std::string(1, c);
  const std::string name = "Best_results.xls";
  // Both forms must give the same plan, rows and objective.
  for (const std::string& text : {report, spread}) {
    SCOPED_TRACE(text == report ? "as written" : "spread out");
    BestResults best;
    std::string error;
    ASSERT_TRUE(parseBestResults(text, name, best, error)) << error;
    EXPECT_EQ(best.plan, plan);
    EXPECT_TRUE(best.solved);
    EXPECT_EQ(best.objective, 17.0);
    ASSERT_EQ(best.variables.size(), 2u);
    EXPECT_EQ(best.variables[0].indices, (std::vector<int>{3, 7, 1}));
    EXPECT_EQ(best.variables[1].indices, (std::vector<int>{3, 2, 0}));
  }
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    std::string message;
  };
  // Each case replaces text that occurs once in the report. Index 4 and period 2 are the first
  // values past the end of a plan of 4 machines and 2 periods; in the larger fixture both would be
  // accepted.
  const Case cases[] = {
      {"machine index 4", "F(i,k,t)\t3\t2\t0", "F(i,k,t)\t3\t4\t0",
       name + ":13: F(i,k,t) row: expected an index from 0 to 3, found '4'"},
      {"period 2", "Y(i,q,s)\t3\t7\t1", "Y(i,q,s)\t3\t7\t2",
       name + ":7: Y(i,q,s) row: expected a period from 0 to 1, found '2'"},
      {"a row of 3 in period 1", "0\t1\t2\t3\t\n", "0\t1\t2\t\n",
       name + ":3: best plan, period 1: expected a plan row of 4 machine numbers, found "
              "'0\\t1\\t2\\t'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = report;
    // Edits a copy, so each case starts from the good report and has exactly one fault.
    text.replace(text.find(c.from), c.from.size(), c.to);
    BestResults best;
    std::string error;
    EXPECT_FALSE(parseBestResults(text, name, best, error));
    EXPECT_EQ(error, c.message);
  }
}

TEST(BestResults, AReportWithoutSolutionHasEmptySections) {
  const std::string text =
      "BEST SEQUENCE\n0\t1\t2\t3\t4\t5\t\n0\t1\t2\t3\t4\t5\t\n0\t1\t2\t3\t4\t5\t\n\n"
      "BINARY VARIABLES\nY (BINARY)\nUS (BINARY)\nZ (BINARY)\n\nINTEGER VARIABLES\n"
      "F (INTEGER)\nH (INTEGER)\nZZ (INTEGER)\nW (INTEGER)\n\nOBJECTIVE VALUE\nno solution";
  BestResults best;
  std::string error;
  // "no solution" in place of the number is a valid report: the call succeeds, and only `solved`
  // tells the caller that there are no values.
  ASSERT_TRUE(parseBestResults(text, "Best_results.xls", best, error)) << error;
  EXPECT_FALSE(best.solved);
  EXPECT_TRUE(best.variables.empty());
}

TEST(BestResults, MalformedReportsNameTheFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::string name = "Best_results.xls";
  const std::string full = fixtureText(name);
  const Case cases[] = {
      {"empty file", "", name + ":1: the file ends before the heading 'BEST SEQUENCE'"},
      {"another file", fixtureText("Replication_Seq_Cost.xls"),
       name + ":1: expected the heading 'BEST SEQUENCE', found '0\\t1\\t2\\t3\\t4\\t5\\t'"},
      {"plan cut short", "BEST SEQUENCE\n0\t1\t2\t3\t4\t5\t\n",
       name + ":3: the file ends before the best plan's period 1"},
      {"bad plan row", edited(name, "1\t0\t2\t3\t4\t5\t\n", "1\t0\t2\t3\t4\t\n"),
       name + ":3: best plan, period 1: expected a plan row of 6 machine numbers, found "
              "'1\\t0\\t2\\t3\\t4\\t'"},
      {"sections out of order", edited(name, "US (BINARY)\n", "Z (BINARY)\n"),
       name + ":26: expected a Y(i,q,s) row or the heading 'US (BINARY)', found 'Z (BINARY)'"},
      {"row of another section", edited(name, "US(i,s)\t0\t0\t", "F(i,k,t)\t0\t0\t"),
       name + ":27: expected a US(i,s) row or the heading 'Z (BINARY)', found "
              "'F(i,k,t)\\t0\\t0\\t=\\t1\\t'"},
      // A machine index runs to the plan's machines; the products are the data file's, which
      // the report does not name, so a product index is only held to the largest product count.
      {"machine index out of range", edited(name, "Y(i,q,s)\t0\t0\t0\t", "Y(i,q,s)\t6\t0\t0\t"),
       name + ":8: Y(i,q,s) row: expected an index from 0 to 5, found '6'"},
      {"product index out of range", edited(name, "Y(i,q,s)\t0\t0\t0\t", "Y(i,q,s)\t0\t40\t0\t"),
       name + ":8: Y(i,q,s) row: expected an index from 0 to 39, found '40'"},
      {"period out of range", edited(name, "Y(i,q,s)\t0\t0\t0\t", "Y(i,q,s)\t0\t0\t3\t"),
       name + ":8: Y(i,q,s) row: expected a period from 0 to 2, found '3'"},
      {"missing index", edited(name, "F(i,k,t)\t0\t1\t0\t", "F(i,k,t)\t0\t0\t"),
       name + ":139: F(i,k,t) row: expected 3 indices, '=' and a value, found "
              "'F(i,k,t)\\t0\\t0\\t=\\t5\\t'"},
      {"no equals sign", edited(name, "H(i,s)\t0\t0\t=\t", "H(i,s)\t0\t0\t:\t"),
       name + ":149: H(i,s) row: expected '=', found ':'"},
      {"value not whole", edited(name, "H(i,s)\t0\t0\t=\t10\t", "H(i,s)\t0\t0\t=\t10.5\t"),
       name + ":149: H(i,s) row: expected a whole number, found '10.5'"},
      {"no objective", full.substr(0, full.size() - 5),
       name + ":198: the file ends before the objective value"},
      {"objective not a number", edited(name, "360\t", "3a0\t"),
       name + ":198: expected the objective value or 'no solution', found '3a0\\t'"},
      {"text after the objective", full + "\nmore\n",
       name + ":199: text after the objective value: 'more'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BestResults best;
    std::string error;
    EXPECT_FALSE(parseBestResults(c.text, name, best, error));
    // The message must match in full, so the line number, the expected text and the quoted text,
    // with its tabs written as \t, are all part of the check.
    EXPECT_EQ(error, c.message);
  }
}

TEST(SearchTrace, ReadsOneLinePerIteration) {
  std::vector<TraceLine> lines;
  std::string error;
  ASSERT_EQ(readSearchTrace((kRun / "Search_trace.tsv").string(), lines, error), ResultStatus::ok)
      << error;
  // Fatal, since the lines below index into the list.
  ASSERT_EQ(lines.size(), 47u);
  const TraceLine& first = lines[0];
  EXPECT_EQ(first.replication, 1);
  EXPECT_EQ(first.iteration, 0);
  EXPECT_EQ(first.level, 520);
  // The comment on this line lists the seven columns: replication, iteration, level, current,
  // neighbour, accepted and best. The neighbour's 530 was not accepted, and current and best both
  // read 490.
  const TraceLine& rejected = lines[3];  // 1 3 510 490 530 0 490
  EXPECT_EQ(rejected.iteration, 3);
  EXPECT_EQ(rejected.level, 510);
  EXPECT_EQ(rejected.current, 490);
  EXPECT_EQ(rejected.neighbour, 530);
  EXPECT_FALSE(rejected.accepted);
  EXPECT_EQ(rejected.best, 490);
  EXPECT_EQ(lines.back().replication, 10);
  EXPECT_EQ(lines.back().iteration, 1);

  // A trace of a run that has not finished an evaluation yet is only the header.
  ASSERT_TRUE(parseSearchTrace(std::string(kSearchTraceHeader) + "\n", "t", lines, error));
  EXPECT_TRUE(lines.empty());
}

TEST(SearchTrace, MalformedTracesNameTheFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::string name = "Search_trace.tsv";
  const std::string header = std::string(kSearchTraceHeader) + "\n";
  // Unlike the log and the report, the trace allows no empty lines. The numbering must be free of
  // gaps: after replication 1, iteration 0 only 1, 1 or 2, 0 may follow. A skipped iteration and a
  // replication that starts at iteration 1 therefore give the same expectation with different
  // findings.
  const Case cases[] = {
      {"empty file", "",
       name + ":1: expected the header line '" + std::string(kSearchTraceHeader) +
           "', found an empty file"},
      {"no header", "1\t0\t5\t5\t5\t1\t5\n",
       name + ":1: expected the header line '" + std::string(kSearchTraceHeader) +
           "', found '1\\t0\\t5\\t5\\t5\\t1\\t5'"},
      {"six columns", header + "1\t0\t5\t5\t5\t1\n",
       name + ":2: expected 7 tab-separated numbers, found '1\\t0\\t5\\t5\\t5\\t1'"},
      {"blank line", header + "1\t0\t5\t5\t5\t1\t5\n\n",
       name + ":3: expected 7 tab-separated numbers, found ''"},
      {"not a number", header + "1\t0\t5\tfive\t5\t1\t5\n",
       name + ":2: current: expected a number, found 'five'"},
      {"accepted not 0 or 1", header + "1\t0\t5\t5\t5\t2\t5\n",
       name + ":2: accepted: expected 0 or 1, found '2'"},
      {"starts at replication 2", header + "2\t0\t5\t5\t5\t1\t5\n",
       name + ":2: expected replication 1, iteration 0, found replication 2, iteration 0"},
      {"skips an iteration", header + "1\t0\t5\t5\t5\t1\t5\n1\t2\t5\t5\t5\t1\t5\n",
       name + ":3: expected replication 1, iteration 1 or replication 2, iteration 0, found "
              "replication 1, iteration 2"},
      {"replication without its initial plan",
       header + "1\t0\t5\t5\t5\t1\t5\n2\t1\t5\t5\t5\t1\t5\n",
       name + ":3: expected replication 1, iteration 1 or replication 2, iteration 0, found "
              "replication 2, iteration 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TraceLine> lines;
    std::string error;
    // Only the status and the message are checked here, each case with a list and a message of its
    // own.
    EXPECT_FALSE(parseSearchTrace(c.text, name, lines, error));
    EXPECT_EQ(error, c.message);
  }

  // Any number of replications and iterations: a run may be set to more than ten and a hundred.
  std::string long_ = header;
  // Each replication has its initial line, numbered 0, and 150 iterations, so the text holds 12 x
  // 151 = 1812 lines after the header.
  for (int r = 1; r <= 12; ++r)
    for (int i = 0; i <= 150; ++i)
      long_ += std::to_string(r) + "\t" + std::to_string(i) + "\t5\t5\t5\t1\t5\n";
  std::vector<TraceLine> lines;
  std::string error;
  ASSERT_TRUE(parseSearchTrace(long_, name, lines, error)) << error;
  EXPECT_EQ(lines.size(), 12u * 151u);
}

TEST(OptimumFile, ReadsTheOptimumItsPlanAndTheDigestOfItsData) {
  OptimumFile file;
  std::string error;
  // The plan and the digest are read along with the number, because optimumFileHolds needs both to
  // decide what the number is worth.
  ASSERT_EQ(readOptimumFile((kRun / "optimum.txt").string(), file, error), ResultStatus::ok)
      << error;
  EXPECT_EQ(file.optimum, 321);
  EXPECT_EQ(file.plan, (LayoutPlan{PlanRow{0, 1, 4, 2, 5, 3}, PlanRow{0, 1, 4, 2, 5, 3},
                                   PlanRow{1, 0, 4, 2, 5, 3}}));
  // Only the length is checked here; whether the digest fits the data is the subject of the next
  // test.
  EXPECT_EQ(file.dataDigest.size(), 32u);
  // A file of the first line alone (or of an older mlayout) gives no plan and names no data.
  ASSERT_TRUE(parseOptimumFile("optimum 1\n", "optimum.txt", file, error)) << error;
  EXPECT_EQ(file.optimum, 1);
  EXPECT_TRUE(file.plan.empty());
  EXPECT_EQ(file.dataDigest, "");
  // In turn: an empty file, no number, a word for the number, a capital letter in the keyword, a
  // fraction and a number without the keyword.
  const char* const bad[] = {"",     "optimum\n", "optimum x\n", "Optimum 5\n", "optimum 5.5\n",
                             "321\n"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseOptimumFile(text, "optimum.txt", file, error));
    // Only the beginning is compared, as the rest of the message quotes what was found and differs
    // from text to text.
    EXPECT_EQ(
        error.rfind("optimum.txt:1: expected 'optimum N' as mlayout optimum prints it, found ", 0),
        0u)
        << error;
  }
}

// An optimum file proves an optimum only of the data it names, and only when its plan costs it
// there: another instance's file, a cut one, one whose number was changed, or one of an older
// mlayout proves nothing.
TEST(OptimumFile, HoldsOnlyForItsOwnDataAndPlan) {
  Instance data;
  ASSERT_EQ(readInstanceFile((kRun / "DATA32_1.txt").string(), data), ReadStatus::ok);
  // A second instance that the optimum file does not belong to; it is checked first so that a
  // failure to load it is not taken for a mismatch.
  const BundledExample& example = bundledExample();
  ASSERT_EQ(example.status, ReadStatus::ok);
  const std::string text = readFile(kRun / "optimum.txt");
  // From the word "data" to the end of the file, so that a file can be put together which names
  // the right data but holds no plan.
  const std::string digestLine = text.substr(text.find("data "));
  struct Case {
    const char* what;
    std::string text;
    // A pointer to one of the two instances above, which outlive the table.
    const Instance* data;
    const char* why;  // nullptr: it holds
  };
  // The cases remove one support at a time. The changed optimum keeps plan and digest, so it fails
  // only because the plan's cost, 321, is computed again and compared with 320. The first line
  // alone already fails for want of a digest, before its number matters.
  const Case cases[] = {
      {"its own", text, &data, nullptr},
      {"another instance's", text, &example.data, "it was computed on other data"},
      {"the first line alone", "optimum 1\n", &data,
       "it names no data (it was written by an older mlayout)"},
      {"another optimum", "optimum 320" + text.substr(text.find('\n')), &data,
       "its plan costs 321 on this data, not 320"},
      {"no plan", "optimum 321\n" + digestLine, &data, "it holds no plan of this data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OptimumFile file;
    std::string error, why;
    // All the texts can be parsed; whether an optimum is proven is decided separately, in the call
    // below.
    ASSERT_TRUE(parseOptimumFile(c.text, "optimum.txt", file, error)) << error;
    EXPECT_EQ(optimumFileHolds(file, *c.data, why), c.why == nullptr) << why;
    // When the file holds, `why` must stay empty, so a caller may not find a reason next to a good
    // result.
    EXPECT_EQ(why, c.why == nullptr ? "" : c.why);
  }
}

// Gives each test an empty scratch folder. The working folder stays as it is, so the tests pass
// paths built from folder_ and expect these in the messages.
class ResultFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = makeScratchFolder("mlayout-results");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { removeScratchFolder(folder_); }
  fs::path folder_;
};

TEST_F(ResultFileTest, MissingFoldersAndOversizedFilesAreRefusedWithTheirName) {
  std::string text;
  std::string error;
  const std::string missing = (folder_ / "Search_trace.tsv").string();
  // `absent` is a status of its own, so that a caller can tell a file that does not exist from one
  // that is there but unusable.
  EXPECT_EQ(readResultFile(missing, text, error), ResultStatus::absent);
  EXPECT_EQ(error, missing + ": cannot be opened: No such file or directory");

  // A folder in the file's place is there but cannot be read: not the same as no file.
  fs::create_directory(folder_ / "Best_results.xls");
  const std::string folderName = (folder_ / "Best_results.xls").string();
  EXPECT_EQ(readResultFile(folderName, text, error), ResultStatus::unreadable);
  EXPECT_EQ(error, folderName + ": is a folder, not a result file");

  const std::string large = (folder_ / "large.xls").string();
  // One byte above the limit, which is 4 x 1024 x 1024 = 4194304 bytes.
  writeFile(large, std::string(static_cast<size_t>(kResultFileSizeLimit) + 1, 'x'));
  EXPECT_EQ(readResultFile(large, text, error), ResultStatus::malformed);
  EXPECT_EQ(error, large + ": larger than 4194304 bytes, not a result file of this program");
  // A refused file leaves no partial text with the caller.
  EXPECT_TRUE(text.empty());

  // Exactly the limit is still accepted and comes back whole, which fixes the boundary from both
  // sides. The reader does not look at the contents, so a file of one repeated letter will do.
  writeFile(large, std::string(static_cast<size_t>(kResultFileSizeLimit), 'x'));
  EXPECT_EQ(readResultFile(large, text, error), ResultStatus::ok);
  EXPECT_EQ(text.size(), static_cast<size_t>(kResultFileSizeLimit));
}

TEST_F(ResultFileTest, AnEndlessFileIsCutAtTheLimit) {
  std::string text;
  std::string error;
  // This device delivers zero bytes without end and has no file size to check beforehand. The test
  // only finishes if the limit is applied to the bytes as they are read.
  EXPECT_EQ(readResultFile("/dev/zero", text, error), ResultStatus::malformed);
  EXPECT_EQ(error, "/dev/zero: larger than 4194304 bytes, not a result file of this program");

  // A pipe that nobody writes to reads as empty rather than waiting for a writer.
  const fs::path pipe = folder_ / "Replication_Seq_Cost.xls";
  // Opening a pipe for reading normally waits until someone opens it for writing, so an ordinary
  // open would hang here. The mode gives the owner the right to read it, so a refusal cannot come
  // from missing permission.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::vector<ReplicationRecord> records;
  EXPECT_EQ(readReplicationLog(pipe.string(), records, error), ResultStatus::malformed);
  // The same message as for an empty log, because the pipe delivers an empty text and the parser
  // makes the decision.
  EXPECT_EQ(error, pipe.string() + ":1: the file holds no complete record");
}

}  // namespace
