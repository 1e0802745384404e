#pragma once

// Running the program in a scratch working folder with faults put in its way: files replaced
// by folders, a folder that is gone, a file size limit, a pipe in the place of a file. The
// tests run as root, so file permissions would stop nothing.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program_start.h"
#include "support/run_output.h"

namespace fault_runs {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  int signal = 0;   // the signal that ended it, when one did
  std::string console;
  std::string errors;
};

struct Launch {
  std::vector<std::string> arguments;
  bool workFolderGone = false;  // the working folder is removed once the program stands in it
  rlim_t fileSizeLimit = 0;     // bytes a file may grow to; 0 for no limit
  std::string streams;          // prefix of the captured streams' files, for programs run at once
  bool fileSizeSignal = false;  // with a limit, SIGXFSZ keeps its default action for the program
  std::vector<std::string> environment = {};  // NAME=VALUE settings added for the program
};

// A scratch folder holding the working folder "work" and the program's captured streams.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/mlayout-fault-XXXXXX";
    if (mkdtemp(pattern) != nullptr) root_ = pattern;
    fs::create_directory(work());
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path root() const { return root_; }
  fs::path work() const { return root_ / "work"; }

  // Starts the program with standard input at its end; returns its process id, or -1.
  pid_t start(const Launch& launch) const {
    ProgramStart start;
    start.words = {MLAYOUT_BINARY};
    start.words.insert(start.words.end(), launch.arguments.begin(), launch.arguments.end());
    start.folder = work();
    start.outFile = root_ / (launch.streams + "stdout");
    start.errFile = root_ / (launch.streams + "stderr");
    start.environment = launch.environment;
    const std::string workPath = work().string();
    start.lastStep = [&launch, &workPath] {
      if (launch.workFolderGone && rmdir(workPath.c_str()) != 0) return false;
      if (launch.fileSizeLimit != 0) {
        // A write past the limit then fails with EFBIG instead of ending the process.
        signal(SIGXFSZ, launch.fileSizeSignal ? SIG_DFL : SIG_IGN);
        const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
      }
      return true;
    };
    return startProgram(start);
  }

  // Whether the started program has ended (it is not reaped here).
  static bool ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
  }

  // Waits for the program, ending it after `seconds`, and collects its streams (`streams` as its
  // launch gave them).
  Outcome finish(pid_t pid, int seconds = 600, const std::string& streams = "") const {
    Outcome outcome;
    if (pid < 0) return outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int raw = 0;
    for (;;) {
      const pid_t done = waitpid(pid, &raw, WNOHANG);
      if (done == pid) break;
      if (done < 0) return outcome;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
        raw = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    outcome.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.signal = raw != -1 && WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    outcome.console = readFile(root_ / (streams + "stdout"));
    outcome.errors = readFile(root_ / (streams + "stderr"));
    return outcome;
  }

  Outcome run(const Launch& launch, int seconds = 600) const {
    return finish(start(launch), seconds, launch.streams);
  }

 private:
  fs::path root_;
};

// The far end of a named pipe that stands in the place of a file the program writes and then
// reads back. Each call waits at most `seconds` and gives up early when the program has ended.

// Takes what the program writes into the pipe, up to its closing. False when nothing came.
inline bool receiveThroughPipe(const fs::path& pipe, pid_t pid, std::string& text,
                               int seconds = 300) {
  text.clear();
  const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool connected = false;  // a writer came (poll reports a hang-up only after one did)
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline || (!connected && Scratch::ended(pid))) {
      close(fd);
      return false;
    }
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 20) <= 0) continue;
    connected = true;
    char buffer[1 << 16];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      close(fd);
      return true;
    }
  }
}

// Hands `text` to the program when it opens the pipe for reading. False when it did not.
inline bool sendThroughPipe(const fs::path& pipe, pid_t pid, const std::string& text,
                            int seconds = 300) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int fd = -1;
  while ((fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
    if (errno != ENXIO || Scratch::ended(pid) || std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t put = write(fd, text.data() + sent, text.size() - sent);
    if (put <= 0) {
      close(fd);
      return false;
    }
    sent += static_cast<size_t>(put);
  }
  // The pipe is closed only once the program has taken every byte: a reader the test opens
  // next must not take what is left of this text.
  int left = 0;
  while (ioctl(fd, FIONREAD, &left) == 0 && left > 0) {
    if (Scratch::ended(pid) || std::chrono::steady_clock::now() > deadline) {
      close(fd);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(fd);
  return true;
}

}  // namespace fault_runs
