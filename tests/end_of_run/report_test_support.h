#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/instance.h"
#include "eval/evaluation.h"
#include "support/collected_console.h"
#include "support/fake_solver.h"
#include "support/test_files.h"

// Every report test runs in a fresh empty working folder with the small instance loaded, a fresh
// evaluation of it and a fresh fake solver.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchWorkingFolder>("mlayout-report");
    folder_ = scratch_->path();
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(
        readInstanceFile(std::string(MLAYOUT_FIXTURES) + "/run_small/DATA32_1.txt", instance_),
        ReadStatus::ok);
    evaluation_ = std::make_unique<Evaluation>(instance_, fakeSettings());
  }
  void TearDown() override {
    evaluation_.reset();
    scratch_.reset();
  }

  // Puts a folder where the file is, so that opening it fails.
  static void blockFile(const char* name) {
    std::filesystem::remove_all(name);
    std::filesystem::create_directory(name);
  }

  // Evaluations that solve with the fake.
  EvaluationSettings fakeSettings() {
    EvaluationSettings settings;
    settings.solver = &fakeSolver;
    return settings;
  }

  Evaluation& evaluation() { return *evaluation_; }
  EvaluationState& state() { return evaluation_->state; }

  std::unique_ptr<ScratchWorkingFolder> scratch_;
  std::filesystem::path folder_;
  Instance instance_;
  FakeSolver fakeSolver;
  CollectedConsole console_;  // the report's console, every line shown
  std::unique_ptr<Evaluation> evaluation_;
};

inline LayoutPlan samplePlan() {
  return LayoutPlan{{{0, 1, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5}, {1, 0, 2, 3, 5, 4}}};
}

inline const char* kSampleListing =
    "0\t1\t2\t3\t4\t5\t\n1\t0\t2\t3\t4\t5\t\n1\t0\t2\t3\t5\t4\t\n\n";
