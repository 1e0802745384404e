#pragma once

// Taking what this process writes on standard output or standard error while a test calls the
// code under test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

// Which of the two streams a CapturedOutput takes; the other goes where it went before.
enum class Streams { out, err, both };

// Sends file descriptor 1 and/or 2 into a temporary file from its making until stop() or its
// end, whichever comes first, then puts them back where they were: an assertion that fails and
// leaves the test early cannot leave a stream captured for the rest of the process. Both stdio
// and iostreams are flushed at either end, and processes forked meanwhile write into the same
// files. Should a check of the test fail while the streams are taken (its message is among the
// text taken), the text is written out again once they are back, so that the message shows.
class CapturedOutput {
 public:
  explicit CapturedOutput(Streams streams = Streams::both) {
    failuresBefore_ = failureCount();
    if (streams != Streams::err) out_.start(STDOUT_FILENO);
    if (streams != Streams::out) err_.start(STDERR_FILENO);
  }
  ~CapturedOutput() { stop(); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Ends the capture; later calls do nothing.
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    out_.finish();
    err_.finish();
    if (failureCount() == failuresBefore_) return;
    std::fputs(out_.text.c_str(), stdout);
    std::fflush(stdout);
    std::fputs(err_.text.c_str(), stderr);
  }

  // What standard output received (empty when it was not taken); ends the capture.
  const std::string& out() {
    stop();
    return out_.text;
  }
  // What standard error received (empty when it was not taken); ends the capture.
  const std::string& err() {
    stop();
    return err_.text;
  }

 private:
  // One stream: the descriptor it had before and the file it is sent to meanwhile.
  struct Taken {
    int fd = -1;
    int saved = -1;
    std::FILE* file = nullptr;
    std::string text;

    void start(int which) {
      flushAll();
      file = std::tmpfile();
      saved = dup(which);
      if (file == nullptr || saved < 0 || dup2(fileno(file), which) < 0) {
        ADD_FAILURE() << "standard stream " << which << " could not be captured";
        return;
      }
      fd = which;
    }
    void finish() {
      if (fd >= 0) {
        flushAll();
        dup2(saved, fd);
        std::rewind(file);
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
        fd = -1;
      }
      if (saved >= 0) close(saved);
      if (file != nullptr) std::fclose(file);
      saved = -1;
      file = nullptr;
    }
  };

  static void flushAll() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
  }

  // The failed checks of the running test so far; outside a test (a suite's set-up), whether
  // there was one.
  static int failureCount() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return ::testing::Test::HasFailure() ? 1 : 0;
    int failed = 0;
    const ::testing::TestResult& result = *test->result();
    for (int n = 0; n < result.total_part_count(); ++n)
      failed += result.GetTestPartResult(n).failed() ? 1 : 0;
    return failed;
  }

  Taken out_;
  Taken err_;
  int failuresBefore_ = 0;
  bool stopped_ = false;
};
