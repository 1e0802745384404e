/*
 * Runs the best-plan report against a scripted fake solver and compares what it leaves behind: the
 * result file, the console text, the error text, the returned status and cost, the evaluation
 * count and the recorded solver calls. Each run sets the fake's answer and values first, clears
 * the console, makes the report and then takes the console text, so only that report's output is
 * compared. The fake and the evaluation state are shared through the fixture, and the files are
 * real ones in the working directory, so the loops over failure cases reset the fake and remove
 * old files before each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "end_of_run/end_of_run.h"
#include "end_of_run/report_test_support.h"
#include "eval/evaluation.h"
#include "model/model_text.h"
#include "support/captured_output.h"

namespace {

namespace fs = std::filesystem;

// The variable sections with headings and no rows. A report without a solution has exactly this
// text between the plan listing and the objective section.
const char* const kEmptySections =
    "BINARY VARIABLES\nY (BINARY)\nUS (BINARY)\nZ (BINARY)\n\n"
    "INTEGER VARIABLES\nF (INTEGER)\nH (INTEGER)\nZZ (INTEGER)\nW (INTEGER)\n";

// The names of every family member of an instance of these sizes in report order, written out
// loop by loop: i and k run over the machines, q and r over the products, s over the periods.
std::vector<std::string> reportOrderNames(const Instance& data) {
  const int machines = data.machines;
  const int products = data.products;
  const int periods = data.periods;
  std::vector<std::string> names;
  auto add = [&](const std::string& name) { names.push_back(name); };
  auto str = [](int v) { return std::to_string(v); };
  // The period is the last index in a name but the outermost loop, so every Y of period 0 comes
  // before the first of period 1: with 2 machines and 3 products, Y(1,2,0) is followed by
  // Y(0,0,1).
  for (int s = 0; s < periods; ++s)
    for (int i = 0; i < machines; ++i)
      for (int q = 0; q < products; ++q) add("Y(" + str(i) + "," + str(q) + "," + str(s) + ")");
  for (int s = 0; s < periods; ++s)
    for (int i = 0; i < machines; ++i) add("US(" + str(i) + "," + str(s) + ")");
  for (int s = 0; s < periods; ++s)
    for (int i = 0; i < machines; ++i)
      for (int k = 0; k < machines; ++k)
        for (int q = 0; q < products; ++q)
          for (int r = 0; r < products; ++r)
            add("Z(" + str(i) + "," + str(k) + "," + str(q) + "," + str(r) + "," + str(s) + ")");
  // F follows Z here because the families go in the order of the report's sections: Y, US and Z
  // under the binary heading, then F, H, ZZ and W under the integer one.
  for (int s = 0; s < periods; ++s)
    for (int i = 0; i < machines; ++i)
      for (int k = 0; k < machines; ++k) add("F(" + str(i) + "," + str(k) + "," + str(s) + ")");
  for (int s = 0; s < periods; ++s)
    for (int i = 0; i < machines; ++i) add("H(" + str(i) + "," + str(s) + ")");
  for (int s = 0; s < periods; ++s)
    for (int i = 0; i < machines; ++i)
      for (int q = 0; q < products; ++q) add("ZZ(" + str(i) + "," + str(q) + "," + str(s) + ")");
  for (int s = 0; s < periods; ++s)
    for (int i = 0; i < machines; ++i)
      for (int k = 0; k < machines; ++k)
        for (int q = 0; q < products; ++q)
          for (int r = 0; r < products; ++r)
            add("W(" + str(i) + "," + str(k) + "," + str(q) + "," + str(r) + "," + str(s) + ")");
  return names;
}

TEST_F(ReportTest, SolvedReportRowsConsoleLinesAndObjective) {
  // The fraction tells two conversions apart: the returned cost drops it and is 1234, while the
  // objective in the file is rounded to 1235.
  fakeSolver.answer.objective = 1234.9999;
  // The values lie on both sides of the reporting cut-offs. Binaries at 0.9 and 0.95 are listed as
  // 1, those at 0.89 and 0.5 are left out; H at 0.02 is listed, as 0, and H at 0.01 is not. The
  // NaN gives no row, and 12.4 is written as 12.
  fakeSolver.values = {
      {"Y(2,3,0)", 1.0},     {"Y(0,0,0)", 0.9},           {"Y(1,1,1)", 0.89},
      {"US(4,2)", 0.95},     {"Z(1,2,3,3,0)", 1.0},       {"Z(0,1,2,3,1)", 0.5},
      {"F(4,1,2)", 37.0},    {"F(0,0,0)", 5.0},           {"H(0,0)", 0.01},
      {"H(1,0)", 0.02},      {"ZZ(5,5,2)", std::nan("")}, {"W(0,1,2,3,1)", 12.4},
      {"W(5,5,5,5,2)", 3.0},
  };
  // This name has a value of 5 but its lookup fails, so it must appear neither in the file nor on
  // the console.
  fakeSolver.missingNames = {"F(0,0,0)"};
  // A start other than zero shows that the report adds one evaluation to the count and does not
  // set it afresh.
  state().evaluationCount = 5;

  console_.clear();
  const ReportResult result = reportBestPlan(console_, evaluation(), samplePlan());
  const std::string console = console_.take();

  EXPECT_EQ(result.status, ReportStatus::solved);
  EXPECT_EQ(result.cost, 1234);
  EXPECT_EQ(state().evaluationCount, 6);
  // Rows follow the report order, not the order in which the values were scripted: Y(0,0,0) comes
  // before Y(2,3,0). The text ends with a tab after the objective, without a newline.
  const std::string expectedFile = std::string("BEST SEQUENCE\n") + kSampleListing +
                                   "BINARY VARIABLES\n"
                                   "Y (BINARY)\n"
                                   "Y(i,q,s)\t0\t0\t0\t=\t1\t\n"
                                   "Y(i,q,s)\t2\t3\t0\t=\t1\t\n"
                                   "US (BINARY)\n"
                                   "US(i,s)\t4\t2\t=\t1\t\n"
                                   "Z (BINARY)\n"
                                   "Z(i,k,q,r,s)\t1\t2\t3\t3\t0\t=\t1\t\n"
                                   "\n"
                                   "INTEGER VARIABLES\n"
                                   "F (INTEGER)\n"
                                   "F(i,k,t)\t4\t1\t2\t=\t37\t\n"
                                   "H (INTEGER)\n"
                                   "H(i,s)\t1\t0\t=\t0\t\n"
                                   "ZZ (INTEGER)\n"
                                   "W (INTEGER)\n"
                                   "W(i,k,t,r,s)\t0\t1\t2\t3\t1\t=\t12\t\n"
                                   "W(i,k,t,r,s)\t5\t5\t5\t5\t2\t=\t3\t\n"
                                   "\n"
                                   "OBJECTIVE VALUE\n"
                                   "1235\t";
  EXPECT_EQ(readFile("Best_results.xls"), expectedFile);
  // The console repeats the file's rows with the indices inside the name, and shows neither
  // headings nor the objective.
  EXPECT_EQ(console,
            "Y(0,0,0) = 1\nY(2,3,0) = 1\nUS(4,2) = 1\nZ(1,2,3,3,0) = 1\nF(4,1,2) = 37\n"
            "H(1,0) = 0\nW(0,1,2,3,1) = 12\nW(5,5,5,5,2) = 3\n");
}

TEST_F(ReportTest, SolverCallsInOrderOnThePlanModel) {
  fakeSolver.answer.objective = 100.0;
  // Starts true so that the test also fails if the hook never sees the open call.
  bool modelBeforeOpen = true;
  fakeSolver.hook = [&](const std::string& call) {
    if (call == "CPXopenCPLEX") modelBeforeOpen = fs::exists("model.lp");
  };
  { reportBestPlan(console_, evaluation(), samplePlan()); }

  // Parameters are set after the environment opens and before the problem is created, and the
  // solve comes only after the model file has been read.
  std::vector<std::string> expected = {"CPXopenCPLEX",
                                       "CPXsetintparam 1035 0",
                                       "CPXsetintparam 1067 0",
                                       "CPXsetintparam 1030 1",
                                       "CPXcreateprob model.lp",
                                       "CPXreadcopyprob model.lp null",
                                       "CPXmipopt"};
  const std::vector<std::string> names = reportOrderNames(instance_);
  ASSERT_EQ(names.size(), 8136u);
  // Each lookup is followed at once by a read of that single column, so both ends of the range are
  // the same number. The nth name is expected at column n.
  for (size_t n = 0; n < names.size(); ++n) {
    expected.push_back("CPXgetcolindex " + names[n]);
    expected.push_back("CPXgetx " + std::to_string(n) + " " + std::to_string(n));
  }
  // The objective is read after the last variable, and the problem is freed before the environment
  // it belongs to is closed.
  for (const char* call : {"CPXgetobjval", "CPXfreeprob", "CPXcloseCPLEX"})
    expected.push_back(call);
  // Comparing the whole list makes an extra, missing or reordered call fail the test.
  EXPECT_EQ(fakeSolver.calls, expected);

  EXPECT_FALSE(modelBeforeOpen);
  const LayoutPlan plan = samplePlan();
  ASSERT_EQ(fakeSolver.modelsRead.size(), 1u);
  ModelTexts texts(instance_);
  // The expected text comes from a fresh ModelTexts, so it owes nothing to the texts used during
  // the report.
  EXPECT_EQ(fakeSolver.modelsRead[0], planModelText(texts, plan));
  EXPECT_EQ(fakeSolver.openEnvironments, 0);
  EXPECT_EQ(fakeSolver.openProblems, 0);
}

// Machine indices run to the instance's machine count and product indices to its product count,
// whatever the sizes: here 2 machines, 3 products and 2 periods.
TEST_F(ReportTest, EveryMemberOfAnInstanceOfOtherSizesIsLookedUpOnce) {
  const Instance small = makeInstance(2, 3, 2);
  Evaluation smallEvaluation(small, fakeSettings());
  fakeSolver.reset();
  fakeSolver.answer.objective = 12.0;
  // Together these names reach the highest machine index 1, product index 2 and period index 1, so
  // a loop that stopped short would lose a row.
  fakeSolver.values = {{"Z(1,0,2,1,1)", 1.0}, {"W(0,1,0,2,0)", 4.0}, {"ZZ(1,2,0)", 2.0}};
  const LayoutPlan plan = {{0, 1}, {1, 0}};

  console_.clear();
  const ReportResult result = reportBestPlan(console_, smallEvaluation, plan);
  const std::string console = console_.take();

  EXPECT_EQ(result.status, ReportStatus::solved);
  EXPECT_EQ(result.cost, 12);
  // This evaluation has its own state, which starts at zero, so one report brings it to 1.
  EXPECT_EQ(smallEvaluation.state.evaluationCount, 1);
  // 12 Y, 4 US, 72 Z, 8 F, 4 H, 12 ZZ and 72 W.
  const std::vector<std::string> names = reportOrderNames(small);
  ASSERT_EQ(names.size(), 184u);
  // Equality with the full ordered list rules out skipped names, repeated names and indices beyond
  // these sizes.
  EXPECT_EQ(lookedUpNames(fakeSolver), names);
  ModelTexts texts(small);
  ASSERT_EQ(fakeSolver.modelsRead.size(), 1u);
  EXPECT_EQ(fakeSolver.modelsRead[0], planModelText(texts, plan));
  EXPECT_EQ(readFile("Best_results.xls"),
            "BEST SEQUENCE\n0\t1\t\n1\t0\t\n\n"
            "BINARY VARIABLES\n"
            "Y (BINARY)\n"
            "US (BINARY)\n"
            "Z (BINARY)\n"
            "Z(i,k,q,r,s)\t1\t0\t2\t1\t1\t=\t1\t\n"
            "\n"
            "INTEGER VARIABLES\n"
            "F (INTEGER)\n"
            "H (INTEGER)\n"
            "ZZ (INTEGER)\n"
            "ZZ(i,q,s)\t1\t2\t0\t=\t2\t\n"
            "W (INTEGER)\n"
            "W(i,k,t,r,s)\t0\t1\t0\t2\t0\t=\t4\t\n"
            "\n"
            "OBJECTIVE VALUE\n"
            "12\t");
  EXPECT_EQ(console, "Z(1,0,2,1,1) = 1\nZZ(1,2,0) = 2\nW(0,1,0,2,0) = 4\n");
}

// One way for a solve to end without a usable cost. The expected error is searched for as a part
// of the error text, and a null call name means that check is left out.
struct NoSolutionCase {
  const char* name;
  FakeAnswer answer;
  bool blockModelFile;
  const char* expectedError;
  const char* callMade;    // still made after the failure
  const char* callAbsent;  // not made after the failure
};

// Begins with a usable objective of 50, so the one changed field alone causes the failure. The
// parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
FakeAnswer failingAnswer(void (*change)(FakeAnswer&)) {
  FakeAnswer answer = answerWithObjective(50.0);
  change(answer);
  return answer;
}

TEST_F(ReportTest, WithoutATrustworthySolutionNoVariableIsReported) {
  // A failed read does not stop the solve call, and a failed solve does not stop the objective
  // read. The objective 3e9 is finite but above 2147483647, the largest 32-bit signed value, so it
  // is refused as a cost.
  const NoSolutionCase cases[] = {
      {"model not read", failingAnswer([](FakeAnswer& a) { a.readStatus = 1; }), false,
       "CPXreadprob failed.\n", "CPXmipopt", nullptr},
      {"solve failed", failingAnswer([](FakeAnswer& a) { a.mipoptStatus = 1; }), false,
       "CPXmipopt failed.\n", "CPXgetobjval", nullptr},
      {"no objective value", failingAnswer([](FakeAnswer& a) { a.objectiveStatus = 1; }), false,
       "the three-period model of the best plan has no objective value: the solve found no "
       "solution\n",
       nullptr, nullptr},
      {"objective not a number", answerWithObjective(std::nan("")), false,
       "has no objective value: the objective value is not a finite number\n", nullptr, nullptr},
      {"objective beyond 32 bits", answerWithObjective(3e9), false,
       "the three-period model of the best plan gave objective 3e+09, not a cost\n", nullptr,
       nullptr},
      {"model file cannot be written", answerWithObjective(50.0), true,
       "has no objective value: model.lp could not be written\n", nullptr,
       "CPXreadcopyprob model.lp null"},
      {"no solver environment", failingAnswer([](FakeAnswer& a) { a.openFails = true; }), false,
       "has no objective value: no solver environment (status 1)\n", nullptr,
       "CPXsetintparam 1035 0"},
      {"no solver problem", failingAnswer([](FakeAnswer& a) { a.createFails = true; }), false,
       "has no objective value: no solver problem could be created\n", nullptr,
       "CPXreadcopyprob model.lp null"},
  };
  for (const NoSolutionCase& c : cases) {
    SCOPED_TRACE(c.name);
    fakeSolver.reset();
    // Clears whatever the previous case left under this name, so that only this case's flag
    // decides whether the model can be written. It has to come before the blocking.
    fs::remove_all("model.lp");
    if (c.blockModelFile) blockFile("model.lp");
    fakeSolver.answer = c.answer;
    // Both values would be listed after a good solve, so the empty console and empty sections show
    // that they are held back.
    fakeSolver.values = {{"Y(2,3,0)", 1.0}, {"W(0,1,2,3,1)", 7.0}};

    CapturedOutput captured;

    console_.clear();
    const ReportResult result = reportBestPlan(console_, evaluation(), samplePlan());
    const std::string console = console_.take();
    const std::string errors = captured.err();

    EXPECT_EQ(result.status, ReportStatus::noSolution);
    EXPECT_EQ(console, "");
    EXPECT_NE(errors.find(c.expectedError), std::string::npos) << errors;
    // The report file is still completed: the plan listing stays, and the words "no solution"
    // stand where the objective would be.
    EXPECT_EQ(readFile("Best_results.xls"), std::string("BEST SEQUENCE\n") + kSampleListing +
                                                kEmptySections + "\nOBJECTIVE VALUE\nno solution");
    // Compares the whole recorded text, so a call with arguments must be given with them, as in
    // "CPXsetintparam 1035 0".
    const auto made = [&](const char* call) {
      for (const std::string& recorded : fakeSolver.calls)
        if (recorded == call) return true;
      return false;
    };
    if (c.callMade != nullptr) {
      EXPECT_TRUE(made(c.callMade));
    }
    if (c.callAbsent != nullptr) {
      EXPECT_FALSE(made(c.callAbsent));
    }
    // Holds for every case, including those where the environment or the problem could not be
    // made: what was opened has been released.
    EXPECT_EQ(fakeSolver.openEnvironments, 0);
    EXPECT_EQ(fakeSolver.openProblems, 0);
  }
}

// One way for the result file to become unwritable, before the report starts or in the middle of
// it. The expected error is only the reason; the message before it depends on which of the two
// applies.
struct FileFailureCase {
  const char* name;
  const char* blockAtCall;  // the report file is replaced by a folder (or a link) when this call
                            // begins; nullptr: before the report starts
  bool byLink;              // a link to "target.txt" takes the file's place, not a folder
  const char* expectedError;
  bool objectiveRead;
  // 0 when the file cannot even be created, since no solve is then made; 1 once the solve has been
  // reached, although the report fails.
  int evaluationsAdded;
};

// The one place the report's file goes, whatever is put in its place: the report's message,
// then the file and the reason; a link's target is never written.
void blockReportFile(bool byLink) {
  // Removes a file, a folder or a link alike; for a link only the link itself goes, not its
  // target.
  fs::remove_all("Best_results.xls");
  if (!byLink) {
    fs::create_directory("Best_results.xls");
    return;
  }
  fs::create_symlink("target.txt", "Best_results.xls");
}

TEST_F(ReportTest, ReportFileFailuresAreNotCosts) {
  const char* const link = "it is a symbolic link, and files are never written through links\n";
  const std::string created = "Okuma Hatasi\nBest_results.xls: cannot create the result file: ";
  const std::string appended = "Yazma Hatasi\nBest_results.xls: cannot append to the result file: ";
  // Blocking at the solve makes the variable sections fail, and the objective is then never read.
  // Blocking at the close comes after the objective read, yet the status must still be a file
  // error and not a cost.
  const FileFailureCase cases[] = {
      {"report file cannot be created", nullptr, false, "Is a directory\n", false, 0},
      {"report file is a link", nullptr, true, link, false, 0},
      {"variable sections cannot be appended", "CPXmipopt", false, "Is a directory\n", false, 1},
      {"the file is a link by the variable sections", "CPXmipopt", true, link, false, 1},
      {"objective cannot be appended", "CPXcloseCPLEX", false, "Is a directory\n", true, 1},
  };
  for (const FileFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    fakeSolver.reset();
    fs::remove_all("Best_results.xls");
    // Written anew for each case, so the later comparison shows whether this report wrote through
    // the link.
    writeFile("target.txt", "the target\n");
    fakeSolver.answer.objective = 77.0;
    if (c.blockAtCall == nullptr) {
      blockReportFile(c.byLink);
    } else {
      const std::string blockAt = c.blockAtCall;
      const bool byLink = c.byLink;
      // Captures copies because the hook runs during the report, after the locals of this block
      // are gone.
      fakeSolver.hook = [blockAt, byLink](const std::string& call) {
        if (call == blockAt) blockReportFile(byLink);
      };
    }
    state().evaluationCount = 10;

    CapturedOutput captured;

    console_.clear();
    const ReportResult result = reportBestPlan(console_, evaluation(), samplePlan());
    const std::string errors = captured.err();

    EXPECT_EQ(result.status, ReportStatus::fileError);
    // The whole error text is compared, so any further message would fail the test.
    EXPECT_EQ(errors, (c.blockAtCall == nullptr ? created : appended) + c.expectedError);
    EXPECT_EQ(readFile("target.txt"), "the target\n");
    EXPECT_EQ(state().evaluationCount, 10 + c.evaluationsAdded);
    bool objectiveRead = false;
    for (const std::string& call : fakeSolver.calls) objectiveRead |= call == "CPXgetobjval";
    EXPECT_EQ(objectiveRead, c.objectiveRead);
    // When the file cannot be created the report stops before its first solver call.
    if (c.blockAtCall == nullptr) {
      EXPECT_TRUE(fakeSolver.calls.empty());
    }
    EXPECT_EQ(fakeSolver.openEnvironments, 0);
    EXPECT_EQ(fakeSolver.openProblems, 0);
  }
}

}  // namespace
