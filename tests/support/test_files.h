#pragma once

// File helpers shared by the tests.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "support/scoped_state.h"

// The whole content of a file, byte for byte; empty when it cannot be opened.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or replaces a file holding exactly `text`.
inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Makes a fresh empty folder in the test temporary folder, named from `prefix`; empty if not.
inline std::filesystem::path makeScratchFolder(const std::string& prefix) {
  std::string pattern = ::testing::TempDir() + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Removes a scratch folder and everything in it, quietly.
inline void removeScratchFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// A scratch folder made from `prefix` that the process works in while it lives: entered when
// made, then left for the folder the process was in before and removed. `path()` is empty, and
// nothing entered, when it could not be made.
class ScratchWorkingFolder {
 public:
  explicit ScratchWorkingFolder(const std::string& prefix) : path_(makeScratchFolder(prefix)) {
    if (!path_.empty()) inside_ = std::make_unique<ScopedWorkingFolder>(path_);
  }
  ~ScratchWorkingFolder() {
    inside_.reset();
    removeScratchFolder(path_);
  }
  ScratchWorkingFolder(const ScratchWorkingFolder&) = delete;
  ScratchWorkingFolder& operator=(const ScratchWorkingFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::unique_ptr<ScopedWorkingFolder> inside_;
};

// A word for the shell, in single quotes, so that it reaches the program unchanged.
inline std::string shellQuoted(const std::string& word) {
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// What a run of a command gave: its exit status (-1 when it did not exit) and its two streams.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs shell `command` in `folder` with no input; streams go to files named from `folder`.
inline ProgramRun runInFolder(const std::filesystem::path& folder, const std::string& command,
                              const std::filesystem::path& outName,
                              const std::filesystem::path& errName) {
  const std::filesystem::path outFile = folder / outName;  // a full name stays as it is
  const std::filesystem::path errFile = folder / errName;
  const std::string line = "cd " + shellQuoted(folder.string()) + " && " + command + " >" +
                           shellQuoted(outFile.string()) + " 2>" + shellQuoted(errFile.string()) +
                           " </dev/null";
  ProgramRun run;
  const int raw = std::system(line.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readFile(outFile);
  run.err = readFile(errFile);
  return run;
}
