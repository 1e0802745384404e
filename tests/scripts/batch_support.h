#pragma once

// What the tests of scripts/batch.sh share: its fixtures, the durations its tables hold, the
// processes of the program it runs, when its runs wrote their logs, and a batch run as from a
// terminal.

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/program_start.h"
#include "support/run_output.h"
#include "support/test_files.h"

const std::filesystem::path kBatchFixtures = std::filesystem::path(MLAYOUT_FIXTURES) / "batch";

// When the replication log of each run of the two fixture instances with seeds 1 and 2 under
// the batch's output folder `runs` was last written, by run folder ("even/seed-1"); a run
// without a log is left out.
inline std::map<std::string, std::filesystem::file_time_type> replicationLogTimes(
    const std::filesystem::path& runs) {
  std::map<std::string, std::filesystem::file_time_type> times;
  for (const char* run : {"even/seed-1", "even/seed-2", "uneven/seed-1", "uneven/seed-2"}) {
    const std::filesystem::path log = runs / run / "Replication_Seq_Cost.xls";
    if (std::filesystem::exists(log)) times[run] = std::filesystem::last_write_time(log);
  }
  return times;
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

// A shell command run in a process group of its own, as a terminal runs a command, with no
// input and its streams in files: Ctrl-C can be sent to the whole group.
class CommandInGroup {
 public:
  CommandInGroup(const std::filesystem::path& folder, const std::string& command,
                 const std::filesystem::path& outFile, const std::filesystem::path& errFile) {
    ProgramStart start;
    start.words = {"/bin/sh", "-c", "exec " + command};
    start.folder = folder;
    start.outFile = outFile;
    start.errFile = errFile;
    start.ownGroup = true;
    pid_ = startProgram(start);
  }
  ~CommandInGroup() {
    if (pid_ > 0 && !ended_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  CommandInGroup(const CommandInGroup&) = delete;
  CommandInGroup& operator=(const CommandInGroup&) = delete;

  bool started() const { return pid_ > 0; }
  // Sends Ctrl-C's signal to every process of the group.
  void interrupt() { kill(-pid_, SIGINT); }
  // The command's exit status once it has ended, within `seconds`; -1 if it was ended by a
  // signal, or killed with its group for taking longer; with `killLate` false, kStillRunning
  // instead of killing it.
  static constexpr int kStillRunning = -2;
  int waitForExit(int seconds, bool killLate = true) {
    int raw = 0;
    for (int tick = 0; tick < seconds * 100; ++tick) {
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!killLate) return kStillRunning;
    kill(-pid_, SIGKILL);
    waitpid(pid_, &raw, 0);
    ended_ = true;
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};
