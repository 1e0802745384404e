#pragma once

// Starting a program in a child process of the test, for tests that must reach the running
// program (send it a signal, serve a pipe it opens, look at its workers): its streams go to
// files, its input is at its end. Tests that only wait for a command's end use runInFolder.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// How the program is started.
struct ProgramStart {
  std::vector<std::string> words;        // the program's file, then its arguments
  std::filesystem::path folder;          // its working folder; empty: this process's
  std::filesystem::path outFile;         // standard output, created or emptied
  std::filesystem::path errFile;         // standard error; outFile's path shares that file
  std::vector<std::string> environment;  // NAME=VALUE entries, in place of any of those names
  // A process group of its own, with Ctrl-C, SIGTERM and SIGHUP at their default actions and no
  // signal blocked, as a terminal starts a command, whatever this process was started deaf to.
  bool ownGroup = false;
  // Runs in the child once it stands in its working folder, just before the program: only calls
  // that are safe after fork. False ends the child with status 126 instead.
  std::function<bool()> lastStep;
};

// Starts the program; returns the child's process id, or -1 when there is no child. A child
// that cannot set up its streams, group or folder, or start the program, ends with status 127.
inline pid_t startProgram(const ProgramStart& start) {
  // Everything that allocates is made before the fork.
  std::vector<std::string> words = start.words;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& added : start.environment) replaced |= added.rfind(name, 0) == 0;
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), start.environment.begin(), start.environment.end());
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string outPath = start.outFile.string();
  const std::string errPath = start.errFile.string();
  const std::string folder = start.folder.string();
  const bool sharedFile = start.errFile == start.outFile;

  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (start.ownGroup) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) signal(signalNumber, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (setpgid(0, 0) != 0) _exit(127);
  }
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = sharedFile ? out : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
    _exit(127);
  for (const int fd : {in, out, err})
    if (fd > 2) close(fd);
  if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
  if (start.lastStep && !start.lastStep()) _exit(126);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}
