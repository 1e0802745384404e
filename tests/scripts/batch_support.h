#pragma once

// What the tests of scripts/batch.sh share: its fixtures, the durations its tables hold, and the
// processes of the program it runs.

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "support/test_files.h"

const std::filesystem::path kBatchFixtures = std::filesystem::path(MLAYOUT_FIXTURES) / "batch";

// The text with every duration (a number with two or three decimals) as '#'.
inline std::string maskDurations(const std::string& text) {
  static const std::regex duration(R"(\d+\.\d{2,3})");
  return std::regex_replace(text, duration, "#");
}

// The numbers of the processes that run `program` (their executable file, as the system names
// it) and for which `wanted(pid folder under /proc)` holds.
template <typename Wanted>
std::vector<pid_t> programProcesses(const std::filesystem::path& program, Wanted wanted) {
  std::vector<pid_t> found;
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::canonical(program, error);
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const std::filesystem::path folder = std::filesystem::path("/proc") / entry->d_name;
    std::error_code ignored;
    if (std::filesystem::read_symlink(folder / "exe", ignored) != executable) continue;
    if (wanted(folder)) found.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return found;
}

// The processes running `program` in the working folder `workingFolder`.
inline std::vector<pid_t> programProcessesIn(const std::filesystem::path& program,
                                             const std::filesystem::path& workingFolder) {
  return programProcesses(program, [&workingFolder](const std::filesystem::path& folder) {
    std::error_code ignored;
    return std::filesystem::read_symlink(folder / "cwd", ignored) == workingFolder;
  });
}

// The processes running `program` whose environment holds the entry `entry` ("NAME=value"):
// those started below a command given that variable, and nothing else on the machine.
inline std::vector<pid_t> programProcessesWith(const std::filesystem::path& program,
                                               const std::string& entry) {
  return programProcesses(program, [&entry](const std::filesystem::path& folder) {
    const std::string environment = readFile(folder / "environ");
    size_t start = 0;
    while (start < environment.size()) {
      size_t end = environment.find('\0', start);
      if (end == std::string::npos) end = environment.size();
      if (environment.compare(start, end - start, entry) == 0) return true;
      start = end + 1;
    }
    return false;
  });
}
