#pragma once

// Guards of what a test changes for the whole process: each sets its piece of state when made
// and puts back what was there when it ends, so that a check that fails and leaves the test
// early leaves nothing changed for the tests after it.

#include <fcntl.h>
#include <signal.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

// Sets the environment variable `name` to `value` while it lives, then restores what was there.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    const char* old = std::getenv(name_.c_str());
    hadValue_ = old != nullptr;
    if (hadValue_) oldValue_ = old;
    setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvironmentVariable() {
    if (hadValue_) {
      setenv(name_.c_str(), oldValue_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  bool hadValue_ = false;
  std::string oldValue_;
};

// Makes `folder` the working folder while it lives, then goes back to the one it was made in.
// `entered()` is false, and nothing changed, when the folder could not be entered.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    entered_ = !error;
  }
  ~ScopedWorkingFolder() {
    std::error_code ignored;
    if (entered_) std::filesystem::current_path(previous_, ignored);
  }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;
  bool entered() const { return entered_; }

 private:
  std::filesystem::path previous_;
  bool entered_ = false;
};

// Gives `signalNumber` the disposition `handler` (SIG_IGN, SIG_DFL or a function) while it
// lives, then restores the action it had. Programs started meanwhile inherit an ignored signal.
class ScopedSignalDisposition {
 public:
  ScopedSignalDisposition(int signalNumber, void (*handler)(int)) : signal_(signalNumber) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    set_ = sigaction(signal_, &action, &previous_) == 0;
  }
  ~ScopedSignalDisposition() {
    if (set_) sigaction(signal_, &previous_, nullptr);
  }
  ScopedSignalDisposition(const ScopedSignalDisposition&) = delete;
  ScopedSignalDisposition& operator=(const ScopedSignalDisposition&) = delete;
  bool set() const { return set_; }

 private:
  int signal_;
  struct sigaction previous_ {};
  bool set_ = false;
};

// Lowers the soft limit of `resource` (RLIMIT_FSIZE, ...) to `soft` while it lives, the hard
// limit unchanged, then restores both. `set()` is false when the limit could not be changed.
class ScopedResourceLimit {
 public:
  ScopedResourceLimit(int resource, rlim_t soft) : resource_(resource) {
    if (getrlimit(resource_, &previous_) != 0) return;
    rlimit lowered = previous_;
    lowered.rlim_cur = soft;
    set_ = setrlimit(resource_, &lowered) == 0;
  }
  ~ScopedResourceLimit() {
    if (set_) setrlimit(resource_, &previous_);
  }
  ScopedResourceLimit(const ScopedResourceLimit&) = delete;
  ScopedResourceLimit& operator=(const ScopedResourceLimit&) = delete;
  bool set() const { return set_; }

 private:
  int resource_;
  rlimit previous_{};
  bool set_ = false;
};

// Reads standard input (descriptor 0 and stdin) from the file `path` while it lives, then gives
// back the input it had, with nothing of the file left in stdin's buffer and its end-of-file
// mark cleared. `opened()` is false, and nothing changed, when the file cannot be opened.
class ScopedStandardInput {
 public:
  explicit ScopedStandardInput(const std::filesystem::path& path) {
    const int file = open(path.c_str(), O_RDONLY);
    if (file < 0) return;
    __fpurge(stdin);
    saved_ = dup(STDIN_FILENO);
    opened_ = saved_ >= 0 && dup2(file, STDIN_FILENO) >= 0;
    close(file);
    std::clearerr(stdin);
  }
  ~ScopedStandardInput() {
    if (saved_ < 0) return;
    __fpurge(stdin);  // drops what was read ahead from the file
    if (opened_) dup2(saved_, STDIN_FILENO);
    close(saved_);
    std::clearerr(stdin);
  }
  ScopedStandardInput(const ScopedStandardInput&) = delete;
  ScopedStandardInput& operator=(const ScopedStandardInput&) = delete;
  bool opened() const { return opened_; }

 private:
  int saved_ = -1;
  bool opened_ = false;
};
