#pragma once

// A copy of the hand-made run folder for page tests: scratch/seed-1 holds the run's files and
// is the working folder during the test; the optimum file is beside them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/instance.h"
#include "report_page/report_page.h"
#include "support/test_files.h"

class RunFolderTest : public ::testing::Test {
 public:
  void SetUp() override {
    root_ = makeScratchFolder("mlayout-page");
    ASSERT_FALSE(root_.empty());
    run_ = root_ / "seed-1";
    std::filesystem::copy(std::filesystem::path(MLAYOUT_FIXTURES) / "report_run", run_);
    inRun_ = std::make_unique<ScopedWorkingFolder>(run_);
    ASSERT_TRUE(inRun_->entered());
  }
  void TearDown() override {
    inRun_.reset();
    removeScratchFolder(root_);
  }

  // Does what `mlayout report` does in the run folder: reads "DATA32_1.txt" (a file that cannot
  // be read ends it with status 1, the reader's message on standard error) and writes the page
  // of the run to `out`. Returns the status.
  static int writePage(const std::string& out) {
    Instance data;
    if (readInstanceFile("DATA32_1.txt", data) != ReadStatus::ok) return 1;
    return writeReportPage(data, "DATA32_1.txt", out);
  }

  // Replaces the first `from` in a file of the run folder with `to`.
  void edit(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = readFile(run_ / name);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << name << ": " << from;
    text.replace(at, from.size(), to);
    writeFile(run_ / name, text);
  }

  std::filesystem::path root_;
  std::filesystem::path run_;
  std::unique_ptr<ScopedWorkingFolder> inRun_;
};
