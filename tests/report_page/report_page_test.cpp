/*
 * Checks the HTML page made from a run's result files by searching its text for markup. Each test
 * starts in a fresh scratch copy of the hand-made run, which is also the working folder, so the
 * file names in messages are relative. Most tests call build() and then look at page_ and errors_;
 * the last one calls writeReportPage itself to pass a file of best-known values. The table tests
 * renew the folder before each case, spoil one input and then check what the page shows, or that a
 * refusal leaves the earlier page alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "data/instance_text.h"
#include "page_markup.h"
#include "report_page/report_page.h"
#include "run_folder.h"
#include "support/captured_output.h"

namespace fs = std::filesystem;

namespace {

// One row per period, and the entry at index u is the machine standing on location u. Period 1
// swaps machines 0 and 1, period 2 also swaps 4 and 5; the tests of drawings and rearrangement
// costs rest on these two swaps.
const LayoutPlan kBestPlan = {{0, 1, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5}, {1, 0, 2, 3, 5, 4}};

using Flows = std::set<std::tuple<int, int, int>>;

// Gathers (from machine, to machine, amount) from the attributes of one drawing. Being a set, it
// makes the order in which flows are drawn irrelevant. The patterns take one digit per machine,
// which is enough for machines 0 to 5.
Flows flowsOf(const std::string& layout) {
  Flows flows;
  for (const auto& m : matches(
           layout, "<g class=\"flow\" data-from=\"(\\d)\" data-to=\"(\\d)\" data-flow=\"(\\d+)\""))
    flows.insert({std::stoi(m[0]), std::stoi(m[1]), std::stoi(m[2])});
  return flows;
}

// The members are public because the case tables change the folder through a ReportPageTest& in
// lambdas; a test class derived from this one could not reach protected members through such a
// reference.
class ReportPageTest : public RunFolderTest {
 public:
  // Builds the page; returns its status and keeps the page text and the messages.
  int build(const std::string& out = kRunPageFileName) {
    // Standard error is captured only for the length of this call, so errors_ holds the messages
    // of this one build and replaces those of the build before.
    CapturedOutput captured(Streams::err);
    const int status = writePage(out);
    errors_ = captured.err();
    // A relative `out` is resolved by writePage against the working folder, which is run_, so this
    // reads the same file. It is read whatever the status was: after a refusal page_ is not a new
    // page.
    page_ = readFile(run_ / out);
    return status;
  }
  std::string page_;
  std::string errors_;
};

// The page of the run folder as it stands, one part of it per test.
TEST_F(ReportPageTest, ShowsTheBestCostItsPartsAndTheOptimum) {
  // The build runs before errors_ is streamed, so a failure here prints the messages of this very
  // build.
  ASSERT_EQ(build(), 0) << errors_;
  EXPECT_EQ(errors_, "");

  // The cost as mlayout cost gives it: 30 + 140 + 90 + 100, which the final solve agrees with.
  EXPECT_NE(page_.find("<span class=\"value\" data-cost=\"360\">360</span>"), std::string::npos);
  // Captures the name and the amount of each row of the cost table; the attributes of the colour
  // swatch may change without breaking the test.
  const auto parts = matches(
      page_,
      "<tr class=\"part\"><td><span class=\"swatch\"[^>]*></span>([^<]*)</td><td>([^<]*)</td>");
  // Fatal on purpose, since the lines below index the rows.
  ASSERT_EQ(parts.size(), 4u);
  // The 30 is the sum of the two changes of layout: 5 + 6 in period 1 and 9 + 10 in period 2.
  EXPECT_EQ(parts[0], (std::vector<std::string>{"Rearrangement", "30"}));
  EXPECT_EQ(parts[1], (std::vector<std::string>{"Period 0", "140"}));
  EXPECT_EQ(parts[2], (std::vector<std::string>{"Period 1", "90"}));
  EXPECT_EQ(parts[3], (std::vector<std::string>{"Period 2", "100"}));
  EXPECT_NE(page_.find("<td>Final three-period solve</td><td>360 (agrees)</td>"),
            std::string::npos);
  // The gap is measured against the optimum: 100 x (360 - 321) / 321 = 12.149..., shown with two
  // decimals.
  EXPECT_NE(page_.find("<td>Proven optimum</td><td>321</td></tr><tr><td>Gap to the "
                       "optimum</td><td>12.15 %</td>"),
            std::string::npos);
  // The files of the untouched run agree with each other, so there is nothing for a note to
  // explain.
  EXPECT_EQ(countOf(page_, "class=\"note\""), 0);
}

TEST_F(ReportPageTest, DrawsEachPeriodsLayoutWithItsMachinesProductsAndFlows) {
  ASSERT_EQ(build(), 0) << errors_;
  EXPECT_EQ(errors_, "");

  // Three drawings, each location holding the plan's machine and the product it serves.
  EXPECT_EQ(countOf(page_, "<svg class=\"layout\""), 3);
  for (int s = 0; s < kDesignPeriods; ++s) {
    SCOPED_TRACE("period " + std::to_string(s));
    // Searching one period's drawing at a time keeps a block of another period from satisfying the
    // checks.
    const std::string layout = layoutOf(page_, s);
    const auto blocks = matches(layout, "data-location=\"(\\d)\" data-machine=\"(\\d)\"");
    ASSERT_EQ(blocks.size(), 6u);
    for (int u = 0; u < kDesignMachines; ++u) {
      // The drawing lists its blocks in order of location, so the index of a match must equal its
      // location; the machine then comes from the plan's row of this period.
      EXPECT_EQ(blocks[u][0], std::to_string(u));
      EXPECT_EQ(blocks[u][1], std::to_string(kBestPlan[s][u]));
    }
    // Machine m serves product m only.
    const auto labels = matches(
        layout,
        "<text class=\"machine\"[^>]*>M(\\d)</text><text class=\"products\"[^>]*>([^<]*)</text>");
    ASSERT_EQ(labels.size(), 6u);
    // The whole label is compared, so a second product listed on a machine would fail here as
    // well.
    for (const auto& label : labels) EXPECT_EQ(label[1], "P" + label[0]);
  }
  // The ends of a flow are machines, not locations. In period 1 the flow of 7 runs from machine 0
  // to machine 2 although machine 0 then stands on location 1. The sets hold 4, 2 and 3 flows, the
  // nine F rows of the report.
  EXPECT_EQ(flowsOf(layoutOf(page_, 0)), (Flows{{0, 1, 5}, {1, 0, 2}, {2, 5, 4}, {3, 4, 3}}));
  EXPECT_EQ(flowsOf(layoutOf(page_, 1)), (Flows{{0, 2, 7}, {4, 1, 1}}));
  EXPECT_EQ(flowsOf(layoutOf(page_, 2)), (Flows{{0, 4, 1}, {3, 5, 6}, {5, 0, 2}}));
}

TEST_F(ReportPageTest, MarksTheLocationsWhoseMachineChangesWithWhatTheyPay) {
  ASSERT_EQ(build(), 0) << errors_;
  EXPECT_EQ(errors_, "");

  // Machines 0 and 1 swap in period 1 (locations 0 and 1 pay 5 and 6), 4 and 5 in period 2
  // (9 and 10).
  const std::string changed =
      "<g class=\"block changed\" data-location=\"(\\d)\"[\\s\\S]*?data-paid=\"(\\d+)\"";
  // The first period has no layout before it, so no block of it can be marked as changed. The
  // pattern takes the location of a changed block and then, lazily and across line ends, the
  // nearest amount paid.
  EXPECT_TRUE(matches(layoutOf(page_, 0), changed).empty());
  EXPECT_EQ(matches(layoutOf(page_, 1), changed),
            (std::vector<std::vector<std::string>>{{"0", "5"}, {"1", "6"}}));
  EXPECT_EQ(matches(layoutOf(page_, 2), changed),
            (std::vector<std::vector<std::string>>{{"4", "9"}, {"5", "10"}}));
  // The caption adds up the two locations of the period: 5 + 6 here, and 9 + 10 for period 2
  // below.
  EXPECT_NE(page_.find("2 locations changed, rearrangement 11"), std::string::npos);
  EXPECT_NE(page_.find("2 locations changed, rearrangement 19"), std::string::npos);
}

TEST_F(ReportPageTest, ListsTheReplicationsWithTheEarliestOfTheBestMarked) {
  ASSERT_EQ(build(), 0) << errors_;
  EXPECT_EQ(errors_, "");

  // Ten replications; of the two at 360 the earlier one is the best.
  const auto rows = matches(page_,
                            "<tr( class=\"best\")? data-replication=\"(\\d+)\">[\\s\\S]*?</td><td "
                            "class=\"plan\">[\\s\\S]*?</td><td>(\\d+)</td>");
  ASSERT_EQ(rows.size(), 10u);
  for (size_t n = 0; n < rows.size(); ++n) {
    // Group 0 is the optional class attribute and is empty on an unmarked row. Only index 3, which
    // is replication 4, may carry the mark, although index 6 reaches the same cost.
    EXPECT_EQ(rows[n][0].empty(), n != 3) << n;
    EXPECT_EQ(rows[n][1], std::to_string(n + 1));
  }
  EXPECT_EQ(rows[3][2], "360");
  EXPECT_EQ(rows[6][2], "360");
  // The closing row leaves the plan and cost cells blank and gives the seconds and evaluations of
  // all ten records together.
  EXPECT_NE(page_.find("<td>All</td><td></td><td></td><td>15.82</td><td>1911</td>"),
            std::string::npos);
}

TEST_F(ReportPageTest, DrawsTheConvergenceOfEveryReplicationAndTheOptimum) {
  ASSERT_EQ(build(), 0) << errors_;
  EXPECT_EQ(errors_, "");

  // One current-cost line and one level line per replication, the optimum across.
  EXPECT_EQ(countOf(page_, "<svg class=\"convergence\""), 1);
  // The pattern leaves out the closing quote so that it counts both "current" and "current best";
  // the ten lines therefore include that of the best replication.
  EXPECT_EQ(countOf(page_, "<polyline class=\"current"), 10);
  EXPECT_EQ(countOf(page_, "<polyline class=\"level\""), 10);
  EXPECT_EQ(countOf(page_, "<polyline class=\"current best\" data-replication=\"4\""), 1);
  // Replication 2 is not the best, so its class is exactly "current". The capture is its list of
  // points, in which each x,y pair holds one comma.
  const auto replication2 =
      matches(page_, "<polyline class=\"current\" data-replication=\"2\"[^>]* points=\"([^\"]*)\"");
  ASSERT_EQ(replication2.size(), 1u);
  EXPECT_EQ(countOf(replication2[0][0], ","), 4);  // iterations 0 to 3
  EXPECT_NE(page_.find("<g class=\"optimum\" data-optimum=\"321\">"), std::string::npos);
}

TEST_F(ReportPageTest, ThePageStandsAlone) {
  ASSERT_EQ(build(), 0) << errors_;
  // No script, nothing fetched from elsewhere: no links, sources, imports or outside urls.
  for (const char* part : {"<script", "<link", "src=", "@import", "http:", "https:", "//"}) {
    // The bare "//" also catches addresses that leave out their scheme.
    EXPECT_EQ(page_.find(part), std::string::npos) << part;
  }
  // A url() may only point at an element within the page itself, here the area the convergence
  // lines are drawn in.
  for (const auto& m : matches(page_, "url\\(([^)]*)\\)")) EXPECT_EQ(m[0], "#convergence-area");
  EXPECT_NE(page_.find("<meta name=\"viewport\""), std::string::npos);
  EXPECT_NE(page_.find("@media print"), std::string::npos);
  // Its one style sheet is report_page.css, whole and unchanged.
  EXPECT_EQ(matches(page_, "<style>").size(), 1u);
  EXPECT_NE(page_.find("<style>\n" + readFile(MLAYOUT_PAGE_STYLE) + "</style></head>"),
            std::string::npos);
  // The page went to its place through a temporary file that is gone; its costs were computed
  // without a file in the run folder.
  std::set<std::string> names;
  // Lists the folder after the build. The expected set is the five files of the run and the page,
  // so a temporary file left behind under any name shows up as an extra entry.
  for (const auto& entry : fs::directory_iterator(run_))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names,
            (std::set<std::string>{"Best_results.html", "Best_results.xls", "DATA32_1.txt",
                                   "Replication_Seq_Cost.xls", "Search_trace.tsv", "optimum.txt"}));
}

TEST_F(ReportPageTest, WhatThePageMakesOfItsInputs) {
  // `change` spoils or moves an input before the build. Each text of `shown` must then be on the
  // page and each of `notShown` must be missing. All these cases still give status 0: the fault
  // costs a part of the page at most.
  struct Case {
    const char* what;
    std::function<void(ReportPageTest&)> change;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
  };
  const Case cases[] = {
      {"the optimum one folder up, as a batch keeps it",
       [](ReportPageTest& t) { fs::rename(t.run_ / "optimum.txt", t.root_ / "optimum.txt"); },
       {"<g class=\"optimum\" data-optimum=\"321\">", ", ../optimum.txt."},
       {}},
      {"no optimum",
       [](ReportPageTest& t) { fs::remove(t.run_ / "optimum.txt"); },
       {"<svg class=\"convergence\""},
       {"Proven optimum", "class=\"optimum\""}},
      // An optimum of other data, or one its plan does not cost: a note, no gap, no line.
      {"another instance's optimum",
       [](ReportPageTest& t) {
         // A well-formed optimum file with a plan and a digest, but the digest is that of other
         // data. It is turned down by comparison with the run's data, not by the reader.
         writeFile(t.run_ / "optimum.txt",
                   "optimum 13583\nrearrangement 153\nperiod 0 3700\nperiod 1 6420\nperiod 2 "
                   "3310\n3\t2\t4\t0\t1\t5\t\n3\t5\t4\t0\t1\t2\t\n3\t5\t4\t1\t0\t2\t\n\ndata "
                   "7d1a44470b317c4d7634eaefd9b993f5\n");
       },
       {"optimum.txt does not prove an optimum of <code>DATA32_1.txt</code>: it was computed on "
        "other data. No gap is given."},
       {"Proven optimum", "Gap to the optimum", "class=\"optimum\""}},
      {"an optimum whose number was changed",
       [](ReportPageTest& t) { t.edit("optimum.txt", "optimum 321", "optimum 1"); },
       {"its plan costs 321 on this data, not 1. No gap is given."},
       {"Proven optimum", "Gap to the optimum"}},
      {"no trace",
       [](ReportPageTest& t) { fs::remove(t.run_ / "Search_trace.tsv"); },
       {"No Search_trace.tsv in the run folder"},
       {"<svg class=\"convergence\"", "<polyline"}},
      {"a trace of another run",
       [](ReportPageTest& t) {
         // Changes only the last column of replication 4's iteration 7. The trace still parses;
         // what fails is the comparison of its final best cost, 365, with the 360 of the
         // replication log.
         t.edit("Search_trace.tsv", "4\t7\t574\t360\t411\t0\t360", "4\t7\t574\t360\t411\t0\t365");
       },
       {"Search_trace.tsv does not belong to this run: its replication 4 ends with best cost 365, "
        "the record says 360."},
       {"<svg class=\"convergence\""}},
      {"a trace that stops early",
       [](ReportPageTest& t) {
         std::string text = readFile(t.run_ / "Search_trace.tsv");
         // The + 1 keeps the line end in front of replication 10, so the trace ends after a
         // complete line of replication 9. It is well formed in itself and differs from the log
         // only in the number of replications.
         writeFile(t.run_ / "Search_trace.tsv", text.substr(0, text.find("\n10\t0\t") + 1));
       },
       {"Search_trace.tsv holds 9 replications, Replication_Seq_Cost.xls 10."},
       {"<svg class=\"convergence\""}},
      {"a final solve that differs",
       [](ReportPageTest& t) {
         // The page's own cost stays 360, because it is computed from the plan; only the row of
         // the final solve and the note show the 361.
         t.edit("Best_results.xls", "OBJECTIVE VALUE\n360", "OBJECTIVE VALUE\n361");
       },
       {"361 (differs, see the note)",
        "The final three-period solve gave 361, the period models of the same plan 360"},
       {}},
      {"a final solve without solution",
       [](ReportPageTest& t) {
         std::string text = readFile(t.run_ / "Best_results.xls");
         // Keeps the heading and the plan and replaces everything from the first section on with
         // empty sections. The plan is still there to be costed, hence the 360 below, while
         // products and flows, which come from the variable rows, are gone.
         std::string empty = text.substr(0, text.find("Y (BINARY)\n"));
         empty +=
             "Y (BINARY)\nUS (BINARY)\nZ (BINARY)\n\nINTEGER VARIABLES\nF (INTEGER)\nH (INTEGER)\n"
             "ZZ (INTEGER)\nW (INTEGER)\n\nOBJECTIVE VALUE\nno solution";
         writeFile(t.run_ / "Best_results.xls", empty);
       },
       {"<td>Final three-period solve</td><td>no solution</td>", "names no products and no flows",
        "data-cost=\"360\"", ">no product</text>"},
       {"class=\"flow\""}},
      {"flow that stays on one machine",
       [](ReportPageTest& t) {
         // Adds a flow of 9 from machine 2 to itself in period 0. That period has four flows
         // between different machines, so the caption must still say 4 and no arrow may start and
         // end on machine 2.
         t.edit("Best_results.xls", "F (INTEGER)\n", "F (INTEGER)\nF(i,k,t)\t2\t2\t0\t=\t9\t\n");
       },
       {"4 flows"},
       {"data-from=\"2\" data-to=\"2\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already called SetUp before the test body and calls TearDown after it, so
    // each case first clears the current folder and then makes a new one. That keeps the calls
    // paired and the changes of one case out of the next.
    TearDown();
    SetUp();
    c.change(*this);
    ASSERT_EQ(build(), 0) << errors_;
    for (const std::string& part : c.shown) EXPECT_NE(page_.find(part), std::string::npos) << part;
    for (const std::string& part : c.notShown)
      EXPECT_EQ(page_.find(part), std::string::npos) << part;
  }
}

TEST_F(ReportPageTest, MalformedInputsGiveOneMessageAndNoPage) {
  // `message` is the start of the one line expected on standard error. `out` has a default, so
  // only the last two cases, which are about the page's own path, need to give it.
  struct Case {
    const char* what;
    std::function<void(ReportPageTest&)> change;
    std::string message;
    std::string out = kRunPageFileName;
  };
  const Case cases[] = {
      {"no data file", [](ReportPageTest& t) { fs::remove(t.run_ / "DATA32_1.txt"); },
       "DATA32_1.txt: cannot open the data file: No such file or directory"},
      {"malformed data file",
       [](ReportPageTest& t) { t.edit("DATA32_1.txt", "1\t0\t10\t20", "1\t0\tten\t20"); },
       "DATA32_1.txt:3: distances, row 1: expected a number, found 'ten'"},
      {"no best results", [](ReportPageTest& t) { fs::remove(t.run_ / "Best_results.xls"); },
       "Best_results.xls: cannot be opened: No such file or directory"},
      {"malformed best results",
       [](ReportPageTest& t) {
         t.edit("Best_results.xls", "1\t0\t2\t3\t4\t5\t", "1\t0\t2\t3\t4\t4\t");
       },
       "Best_results.xls:3: best plan, period 1: machine 4 stands on two locations of the row"},
      {"best results of a plan of other sizes than the data's",
       [](ReportPageTest& t) {
         // The rows have seven machines each and agree with one another, so the report can be read
         // by itself. The fault only appears when its plan is held against the data of 6 machines.
         t.edit("Best_results.xls",
                "BEST SEQUENCE\n0\t1\t2\t3\t4\t5\t\n1\t0\t2\t3\t4\t5\t\n1\t0\t2\t3\t5\t4\t",
                "BEST SEQUENCE\n0\t1\t2\t3\t4\t5\t6\t\n1\t0\t2\t3\t4\t5\t6\t\n"
                "1\t0\t2\t3\t5\t4\t6\t");
       },
       "Best_results.xls: its best plan is not one of DATA32_1.txt (3 periods of 6 machines)"},
      // A run stopped before its end leaves its records beside an older run's report.
      {"best results of another run",
       [](ReportPageTest& t) {
         // A valid plan of the right sizes, so only the comparison with replication 4, the
         // earliest record of the lowest cost, can tell that the report belongs to another run.
         t.edit("Best_results.xls",
                "BEST SEQUENCE\n0\t1\t2\t3\t4\t5\t\n1\t0\t2\t3\t4\t5\t\n1\t0\t2\t3\t5\t4\t",
                "BEST SEQUENCE\n2\t1\t0\t5\t4\t3\t\n2\t0\t1\t5\t4\t3\t\n2\t0\t1\t4\t5\t3\t");
       },
       "Best_results.xls: its best plan is not the plan of the lowest record of "
       "Replication_Seq_Cost.xls (replication 4): the two files are of different runs"},
      {"no replication log",
       [](ReportPageTest& t) { fs::remove(t.run_ / "Replication_Seq_Cost.xls"); },
       "Replication_Seq_Cost.xls: cannot be opened: No such file or directory"},
      {"malformed replication log",
       [](ReportPageTest& t) { t.edit("Replication_Seq_Cost.xls", "411\t", "411.5\t"); },
       "Replication_Seq_Cost.xls:17: record 3: expected a cost, found '411.5'"},
      {"malformed trace",
       [](ReportPageTest& t) { t.edit("Search_trace.tsv", "neighbour", "neighbor"); },
       "Search_trace.tsv:1: expected the header line"},
      {"a folder in the trace's place",
       [](ReportPageTest& t) {
         fs::remove(t.run_ / "Search_trace.tsv");
         fs::create_directory(t.run_ / "Search_trace.tsv");
       },
       "Search_trace.tsv: is a folder, not a result file"},
      {"page in a missing folder", [](ReportPageTest&) {},
       "missing/page.html: cannot be written: No such file or directory", "missing/page.html"},
      {"page over an input", [](ReportPageTest&) {},
       "Best_results.xls: is an input of the page; the page needs a file of its own",
       "Best_results.xls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.change(*this);
    // A page left from before stays as it was.
    writeFile(run_ / kRunPageFileName, "earlier page");
    // Read after the change, since a case may have edited or removed this file. The build itself
    // must not touch it, above all when it is named as the place of the page.
    const std::string inputBefore = readFile(run_ / "Best_results.xls");
    EXPECT_EQ(build(c.out), 1);
    // rfind from position 0 can only match at the start of the text, so this tests for a prefix;
    // the next line holds the output to a single line.
    EXPECT_EQ(errors_.rfind(c.message, 0), 0u) << errors_;
    EXPECT_EQ(countOf(errors_, "\n"), 1) << errors_;
    EXPECT_EQ(readFile(run_ / kRunPageFileName), "earlier page");
    EXPECT_EQ(readFile(run_ / "Best_results.xls"), inputBefore);
    // No name may begin with the page's name behind a dot: a refused build leaves no temporary
    // page.
    for (const auto& entry : fs::directory_iterator(run_))
      EXPECT_EQ(entry.path().filename().string().rfind(".Best_results.html", 0), std::string::npos);
  }
}

// An optimum file that is not one (the empty file `mlayout optimum > optimum.txt` leaves when the
// optimum is refused, a file of other text, a folder) costs the page its optimum, not the page:
// the page says why and gives no gap, and one line on standard error says the same.
TEST_F(ReportPageTest, AnOptimumFileThatIsNotOneGivesThePageWithoutTheOptimum) {
  struct Case {
    const char* what;
    std::function<void(ReportPageTest&)> change;
    std::string message;  // the one line on standard error
    std::string note;     // on the page
  };
  const Case cases[] = {
      {"malformed optimum",
       [](ReportPageTest& t) { writeFile(t.run_ / "optimum.txt", "best 321\n"); },
       "optimum.txt:1: expected 'optimum N' as mlayout optimum prints it, found 'best 321'; the "
       "page is written without the optimum\n",
       "optimum.txt does not prove an optimum of <code>DATA32_1.txt</code>: it cannot be read as "
       "an optimum file (optimum.txt:1: expected &#39;optimum N&#39; as mlayout optimum prints "
       "it, found &#39;best 321&#39;). No gap is given."},
      {"an empty optimum", [](ReportPageTest& t) { writeFile(t.run_ / "optimum.txt", ""); },
       "optimum.txt:1: expected 'optimum N' as mlayout optimum prints it, found an empty file; "
       "the page is written without the optimum\n",
       "it cannot be read as an optimum file (optimum.txt:1: expected &#39;optimum N&#39; as "
       "mlayout optimum prints it, found an empty file). No gap is given."},
      {"malformed optimum one folder up",
       [](ReportPageTest& t) {
         // The run's own file has to go first for the one in the folder above to be used, and the
         // message then names it with "../".
         fs::remove(t.run_ / "optimum.txt");
         writeFile(t.root_ / "optimum.txt", "");
       },
       "../optimum.txt:1: expected 'optimum N' as mlayout optimum prints it, found an empty "
       "file; the page is written without the optimum\n",
       "../optimum.txt does not prove an optimum of <code>DATA32_1.txt</code>: it cannot be read"},
      {"a folder in the optimum's place",
       [](ReportPageTest& t) {
         fs::remove(t.run_ / "optimum.txt");
         fs::create_directory(t.run_ / "optimum.txt");
       },
       "optimum.txt: is a folder, not a result file; the page is written without the optimum\n",
       "it cannot be read as an optimum file (optimum.txt: is a folder, not a result file)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.change(*this);
    EXPECT_EQ(build(), 0);
    // The whole output is compared here, line end included, so a second message would fail. The
    // note on the page holds the same reason with its apostrophes written as &#39;.
    EXPECT_EQ(errors_, c.message);
    EXPECT_NE(page_.find(c.note), std::string::npos) << c.note;
    for (const char* part : {"Proven optimum", "Gap to the optimum", "class=\"optimum\""})
      EXPECT_EQ(page_.find(part), std::string::npos) << part;
  }
}

}  // namespace

namespace {

// With a file of best-known values the page shows the data's value, and its gap where no
// optimum is proven; a file that cannot be read is a fault like the run's files.
TEST_F(ReportPageTest, ABestKnownValueIsShownAndGivesTheGapWithoutAnOptimum) {
  Instance data;
  ASSERT_EQ(readInstanceFile("DATA32_1.txt", data), ReadStatus::ok);
  // The digest is computed from the data just read, so the entry written below is sure to name
  // this instance.
  const std::string digest = instanceDigest(data);
  writeFile(run_ / "best-known.txt", "# the example\n" + digest + "\t330\texample\n");
  // Beside the proven optimum (321) the gap stays the optimum's.
  CapturedOutput captured(Streams::err);
  ASSERT_EQ(writeReportPage(data, "DATA32_1.txt", kRunPageFileName, "best-known.txt"), 0);
  std::string page = readFile(run_ / kRunPageFileName);
  EXPECT_NE(page.find("<td>Best-known value</td><td>330</td>"), std::string::npos);
  // Without a proven optimum this row would appear, so its absence shows that the optimum takes
  // precedence.
  EXPECT_EQ(page.find("Gap to the best-known value"), std::string::npos);
  // Without it, 100 x (360 - 330) / 330; a best cost below the value is a note.
  fs::remove(run_ / "optimum.txt");
  ASSERT_EQ(writeReportPage(data, "DATA32_1.txt", kRunPageFileName, "best-known.txt"), 0);
  page = readFile(run_ / kRunPageFileName);
  EXPECT_NE(page.find("<td>Gap to the best-known value</td><td>9.09 %</td>"), std::string::npos);
  writeFile(run_ / "best-known.txt", digest + " 400 example\n");
  ASSERT_EQ(writeReportPage(data, "DATA32_1.txt", kRunPageFileName, "best-known.txt"), 0);
  page = readFile(run_ / kRunPageFileName);
  EXPECT_NE(page.find("The best cost is below the best-known value 400 (best-known.txt:1)"),
            std::string::npos);
  EXPECT_EQ(captured.err(), "");

  // Removed so that the last check proves the refused call wrote no page, rather than finding one
  // of the earlier calls.
  fs::remove(run_ / kRunPageFileName);
  writeFile(run_ / "best-known.txt", digest + " many\n");
  // A second capture, so that its text holds the refusal alone; the first was read just above and
  // had to be empty after three good builds.
  CapturedOutput refused(Streams::err);
  EXPECT_EQ(writeReportPage(data, "DATA32_1.txt", kRunPageFileName, "best-known.txt"), 1);
  EXPECT_NE(refused.err().find("best-known.txt:1: expected the best-known value, a whole number, "
                               "after the digest, found 'many'"),
            std::string::npos)
      << refused.err();
  EXPECT_FALSE(fs::exists(run_ / kRunPageFileName));
}

}  // namespace
