#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/instance.h"
#include "support/fake_solver.h"
#include "support/test_files.h"

// Every report test runs in a fresh empty working folder with the small instance loaded and
// a fresh fake solver.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = makeScratchFolder("mlayout-report");
    ASSERT_FALSE(folder_.empty());
    std::filesystem::current_path(folder_);
    ASSERT_EQ(readInstance(std::string(MLAYOUT_FIXTURES) + "/run_small/DATA32_1.txt"),
              ReadStatus::ok);
    resetFakeSolver();
  }
  void TearDown() override {
    resetFakeSolver();
    std::filesystem::current_path(previous_);
    removeScratchFolder(folder_);
  }

  // Puts a folder where the file is, so that opening it fails.
  static void blockFile(const char* name) {
    std::filesystem::remove_all(name);
    std::filesystem::create_directory(name);
  }

  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

inline LayoutPlan samplePlan() {
  return LayoutPlan{{{0, 1, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5}, {1, 0, 2, 3, 5, 4}}};
}

inline const char* kSampleListing = "0\t1\t2\t3\t4\t5\t\n1\t0\t2\t3\t4\t5\t\n1\t0\t2\t3\t5\t4\t\n\n";
