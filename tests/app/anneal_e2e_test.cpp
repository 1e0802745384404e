#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/run_output.h"
#include "support/test_files.h"

// The anneal through the program: the same seeded run with any number of workers, the
// published optimum of a small QAPLIB instance with the defaults, its settings file, and the
// deluge's settings it refuses.

namespace {

namespace fs = std::filesystem;

const fs::path kSmallData = fs::path(MLAYOUT_FIXTURES) / "run_small" / "DATA32_1.txt";
const fs::path kHad12 = fs::path(MLAYOUT_FIXTURES) / "qap" / "had12.txt";

class Anneal : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeScratchFolder("mlayout-anneal");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { removeScratchFolder(root_); }

  fs::path folder(const std::string& name, const fs::path& data) {
    const fs::path work = root_ / name;
    fs::create_directories(work);
    fs::copy_file(data, work / "DATA32_1.txt", fs::copy_options::overwrite_existing);
    return work;
  }
  ProgramRun run(const fs::path& work, const std::string& arguments) {
    return runInFolder(work, shellQuoted(MLAYOUT_BINARY) + " " + arguments + " </dev/null",
                       root_ / "stdout", root_ / "stderr");
  }

  fs::path root_;
};

TEST_F(Anneal, SeededRunIsTheSameOnAnyJobs) {
  const std::string arguments =
      "--search anneal --seed 3 --evaluator direct --iterations 400 --replications 2 --trace";
  const fs::path one = folder("one", kSmallData);
  const fs::path four = folder("four", kSmallData);
  const ProgramRun alone = run(one, arguments + " --jobs 1");
  const ProgramRun workers = run(four, arguments + " --jobs 4");
  ASSERT_EQ(alone.status, 0) << alone.err;
  ASSERT_EQ(workers.status, 0) << workers.err;
  EXPECT_EQ(maskDurations(workers.out), maskDurations(alone.out));
  for (const char* file :
       {"Replication_Seq_Cost.xls", "Best_results.xls", "Search_trace.tsv", "Run_settings.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(maskDurations(readFile(four / file)), maskDurations(readFile(one / file)));
  }
  // One trace line per move and the initial plan's, per replication, and the header.
  EXPECT_EQ(splitLines(readFile(one / "Search_trace.tsv")).size(), 1u + 2u * 401u);
  EXPECT_EQ(readFile(one / "Run_settings.txt"),
            "evaluator direct\nsearch anneal\nseed 3\nreplications 2\niterations 400\n"
            "time-limit 600\n");
}

// A seeded run is the same with lazy evaluation on and off: the console, every result file and
// the settings file (which does not name it); with it on, the solver statistics show candidates
// rejected on a bound.
TEST_F(Anneal, LazyEvaluationChangesNoResult) {
  const fs::path examples = fs::path(MLAYOUT_EXAMPLE).parent_path();
  struct Case {
    const char* name;
    fs::path data;
    const char* arguments;
    bool rejects;  // some candidates are rejected on a bound: all in this process, on data where
                   // lazy evaluation pays
  };
  const Case cases[] = {
      {"bundled example", MLAYOUT_EXAMPLE, "--seed 5 --iterations 300 --replications 2 --jobs 1",
       false},
      {"medium 8x8x4", examples / "instances" / "medium-8x8x4.txt",
       "--seed 2 --iterations 150 --replications 1 --jobs 1", true},
      {"loose 6x6x3 with workers", examples / "instances" / "loose-6x6x3.txt",
       "--seed 7 --iterations 200 --replications 2 --jobs 4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string arguments = std::string("--search anneal --evaluator direct ") + c.arguments;
    const fs::path on = folder(std::string(c.name) + " on", c.data);
    const fs::path off = folder(std::string(c.name) + " off", c.data);
    const ProgramRun lazy = runInFolder(
        on, "MLAYOUT_STATS=1 " + shellQuoted(MLAYOUT_BINARY) + " " + arguments + " </dev/null",
        root_ / "stdout", root_ / "stderr");
    const ProgramRun full = run(off, arguments + " --lazy off");
    ASSERT_EQ(lazy.status, 0) << lazy.err;
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(maskDurations(lazy.out), maskDurations(full.out));
    for (const char* file : {"Replication_Seq_Cost.xls", "Best_results.xls", "Run_settings.txt"}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(maskDurations(readFile(on / file)), maskDurations(readFile(off / file)));
    }
    // As many evaluations logged either way.
    EXPECT_EQ(splitLines(readFile(on / "Fitness_Time.xls")).size(),
              splitLines(readFile(off / "Fitness_Time.xls")).size());
    const size_t stats = lazy.err.find("lazy stats: candidates ");
    if (!c.rejects && stats == std::string::npos) continue;
    ASSERT_NE(stats, std::string::npos) << lazy.err;
    long long candidates = 0, exact = 0, cheap = 0, cut = 0;
    ASSERT_EQ(std::sscanf(lazy.err.c_str() + stats,
                          "lazy stats: candidates %lld solved exactly %lld rejected on the cheap "
                          "bound %lld on a cutoff %lld",
                          &candidates, &exact, &cheap, &cut),
              4)
        << lazy.err;
    EXPECT_EQ(exact + cheap + cut, candidates);
    if (c.rejects) {
      EXPECT_GT(cheap + cut, 0) << lazy.err;
    }
  }
}

// Its default moves there: 2000 x 12 x 12.
TEST_F(Anneal, ReachesHad12sPublishedOptimumWithItsDefaults) {
  const fs::path work = folder("had12", kHad12);
  const ProgramRun outcome = run(work, "--search anneal --seed 1 --evaluator direct --quiet");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("Best Cost= 1652\n"), std::string::npos) << outcome.out;
  EXPECT_NE(readFile(work / "Run_settings.txt").find("iterations 288000\n"), std::string::npos);
}

TEST_F(Anneal, RefusesTheDelugesSettings) {
  for (const char* option : {"--rejections 5", "--level-divisor 50", "--move-failures 3"}) {
    SCOPED_TRACE(option);
    const fs::path work = folder("refused", kSmallData);
    const ProgramRun outcome = run(work, std::string("--search anneal ") + option);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("is a setting of the deluge; --search anneal does not take it"),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(work / "Run_settings.txt"));
  }
}

}  // namespace
