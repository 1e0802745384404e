/*
 * Rebuilds the benchmark files with make.sh in a scratch copy and compares them with the ones kept
 * in the example. For each QAPLIB instance it then has the program cost the kept plan and looks
 * for the published value in the output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_files.h"

// examples/benchmarks: its data files, plans and best-known values are what make.sh writes from
// the QAPLIB instances beside them, and each published solution's plan costs its published
// value.

namespace fs = std::filesystem;

namespace {

const fs::path kBenchmarks = MLAYOUT_BENCHMARKS_EXAMPLE;

// The second word of a QAPLIB solution file: its objective value.
std::string publishedValue(const fs::path& solution) {
  const std::string text = readFile(solution);
  // For a text that opens "12 578\n", afterSize is 2 and start is 3, giving "578". If nothing
  // follows the value, the length is larger than what remains and substr stops at the end.
  const size_t afterSize = text.find_first_of(" \t\r\n");
  const size_t start = text.find_first_not_of(" \t\r\n", afterSize);
  return text.substr(start, text.find_first_of(" \t\r\n", start) - start);
}

TEST(BenchmarksExample, FilesAreWhatMakeWritesAndPlansCostThePublishedValues) {
  const fs::path folder = makeScratchFolder("mlayout-benchmarks");
  fs::copy(kBenchmarks, folder / "benchmarks", fs::copy_options::recursive);
  const ProgramRun made =
      runInFolder(folder, "MLAYOUT=" + shellQuoted(MLAYOUT_BINARY) + " bash benchmarks/make.sh",
                  "out.txt", "err.txt");
  ASSERT_EQ(made.status, 0) << made.err;
  int instances = 0;
  for (const auto& entry : fs::directory_iterator(kBenchmarks / "qaplib")) {
    if (entry.path().extension() != ".dat") continue;
    const std::string name = entry.path().stem();
    SCOPED_TRACE(name);
    ++instances;
    EXPECT_EQ(readFile(folder / "benchmarks" / (name + ".txt")),
              readFile(kBenchmarks / (name + ".txt")));
    const std::string planLine = readFile(kBenchmarks / (name + ".plan"));
    EXPECT_EQ(readFile(folder / "benchmarks" / (name + ".plan")), planLine);
    const ProgramRun cost =
        runInFolder(folder,
                    shellQuoted(MLAYOUT_BINARY) + " cost --evaluator direct --data " +
                        shellQuoted((kBenchmarks / (name + ".txt")).string()) + " " +
                        shellQuoted(planLine.substr(5, planLine.size() - 6)),
                    "out.txt", "err.txt");
    ASSERT_EQ(cost.status, 0) << cost.err;
    // The closing newline makes the whole number match, so 578 is not found in 5780.
    EXPECT_NE(cost.out.find("period 0 " + publishedValue(kBenchmarks / "qaplib" / (name + ".sln")) +
                            "\n"),
              std::string::npos)
        << cost.out;
  }
  // With no .dat file the loop would check nothing and still pass.
  EXPECT_GT(instances, 0);
  EXPECT_EQ(readFile(folder / "benchmarks" / "best-known.tsv"),
            readFile(kBenchmarks / "best-known.tsv"));
  // A failed ASSERT returns before this, which leaves the folder in place.
  removeScratchFolder(folder);
}

}  // namespace
