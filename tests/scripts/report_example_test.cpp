#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"

// scripts/report_example.sh, which makes the README's picture of the report page and checks
// that the page still has the structure the picture shows.

namespace fs = std::filesystem;

namespace {

const fs::path kTree = MLAYOUT_SOURCE_TREE;

// The width and height a PNG file gives in its header; 0 x 0 when it is none.
std::pair<unsigned, unsigned> pngSize(const fs::path& file) {
  const std::string bytes = readFile(file);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto word = [&](size_t at) {
    unsigned value = 0;
    for (size_t n = 0; n < 4; ++n) value = value << 8 | static_cast<unsigned char>(bytes[at + n]);
    return value;
  };
  return {word(16), word(20)};
}

// A copy of the part of the tree the script works on: itself, the bundled example and what
// docs/ keeps of the picture.
class ReportExampleTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("report-example");
    ASSERT_FALSE(root_.empty());
    tree_ = root_ / "tree";
    for (const char* folder : {"scripts", "examples", "docs"})
      fs::create_directories(tree_ / folder);
    fs::copy_file(kTree / "scripts" / "report_example.sh", script());
    fs::copy_file(kTree / "examples" / "DATA32_1.txt", tree_ / "examples" / "DATA32_1.txt");
    fs::copy(kTree / "docs" / "report-example", kept());
  }
  void TearDown() override { removeScratchFolder(root_); }

  fs::path script() const { return tree_ / "scripts" / "report_example.sh"; }
  fs::path kept() const { return tree_ / "docs" / "report-example"; }

  // Runs the script with `arguments`, the program being `program`.
  ProgramRun run(const std::string& arguments, const std::string& program = MLAYOUT_BINARY) {
    return runInFolder(root_,
                       "MLAYOUT=" + shellQuoted(program) + " bash " +
                           shellQuoted(script().string()) + " " + arguments,
                       "out.txt", "err.txt");
  }

  fs::path root_;
  fs::path tree_;
};

// The page the program makes today of the files the picture was made of has the structure
// kept with the picture. When this fails, the picture in the README is out of date: run
// scripts/report_example.sh and commit docs/report-example.png and docs/report-example/.
TEST(ReportExample, ThePictureShowsThePageOfToday) {
  const fs::path scratch = makeScratchFolder("report-example-check");
  ASSERT_FALSE(scratch.empty());
  const ProgramRun run =
      runInFolder(scratch,
                  "MLAYOUT=" + shellQuoted(MLAYOUT_BINARY) + " bash " +
                      shellQuoted((kTree / "scripts" / "report_example.sh").string()) + " --check",
                  "out.txt", "err.txt");
  removeScratchFolder(scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "report_example.sh: the report page's structure is the one docs/report-example.png "
            "shows\n");
}

// A page of another structure than the kept one, or kept files missing, fail the check with
// the difference and how to make the picture again.
TEST_F(ReportExampleTree, AnotherStructureFailsTheCheckAndSaysHowToMakeThePictureAgain) {
  struct Case {
    const char* what;
    void (*change)(const fs::path& kept);
    std::vector<std::string> said;  // parts of the messages
  };
  const std::string again = "run scripts/report_example.sh to make the picture again";
  const Case cases[] = {
      {"a flow more kept than drawn",
       [](const fs::path& kept) {
         std::string structure = readFile(kept / "structure.txt");
         const size_t at = structure.find("\ng.flow ");
         ASSERT_NE(at, std::string::npos);
         structure.insert(at + 8, "1");
         writeFile(kept / "structure.txt", structure);
       },
       {"-g.flow 1", "+g.flow ", "the report page's structure is no longer the one", again}},
      {"a trace of one replication, so no convergence drawn",
       [](const fs::path& kept) {
         const std::string trace = readFile(kept / "Search_trace.tsv");
         const size_t second = trace.find("\n2\t");
         ASSERT_NE(second, std::string::npos);
         writeFile(kept / "Search_trace.tsv", trace.substr(0, second + 1));
       },
       {"-svg.convergence 1", again}},
      {"no structure kept",
       [](const fs::path& kept) { fs::remove(kept / "structure.txt"); },
       {"docs/report-example/structure.txt is missing: run report_example.sh to make it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(kept());
    fs::copy(kTree / "docs" / "report-example", kept());
    c.change(kept());
    const ProgramRun result = run("--check");
    EXPECT_EQ(result.status, 1);
    for (const std::string& part : c.said)
      EXPECT_NE(result.err.find(part), std::string::npos) << part << "\n" << result.err;
  }
}

// Without --check the script runs the README's commands in a folder of its own (here against
// a stand-in for the program that gives the kept run's files for the search and the optimum,
// and is the program for the report), and keeps the picture, 1280 pixels wide, the files the
// page is made of and the page's structure, which the check then finds unchanged.
TEST_F(ReportExampleTree, MakesThePictureWithTheReadmeCommands) {
  const fs::path keptRun = root_ / "kept-run";
  fs::copy(kTree / "docs" / "report-example", keptRun);
  const fs::path program = root_ / "mlayout";
  writeFile(program,
            "#!/bin/sh\n"
            "echo \"$*\" >>" +
                shellQuoted((root_ / "calls.txt").string()) +
                "\n"
                "run=" +
                shellQuoted(keptRun.string()) +
                "\n"
                "case \"$*\" in\n"
                "  '--seed 1 --trace') cp \"$run\"/*.xls \"$run\"/Search_trace.tsv . ;;\n"
                "  optimum) cat \"$run\"/optimum.txt ;;\n"
                "  report) exec " +
                shellQuoted(MLAYOUT_BINARY) +
                " report ;;\n"
                "  *) exit 9 ;;\n"
                "esac\n");
  fs::permissions(program, fs::perms::owner_all);
  for (const char* name : {"structure.txt", "Best_results.xls", "Search_trace.tsv"})
    fs::remove(kept() / name);

  const ProgramRun made = run("", program.string());
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(readFile(root_ / "calls.txt"), "--seed 1 --trace\noptimum\nreport\n");
  const auto [width, height] = pngSize(tree_ / "docs" / "report-example.png");
  EXPECT_EQ(width, 1280u);
  EXPECT_GT(height, 1500u);
  for (const char* name : {"structure.txt", "Best_results.xls", "Replication_Seq_Cost.xls",
                           "Search_trace.tsv", "optimum.txt"})
    EXPECT_EQ(readFile(kept() / name), readFile(keptRun / name)) << name;

  const ProgramRun check = run("--check");
  EXPECT_EQ(check.status, 0) << check.err;
}

}  // namespace
