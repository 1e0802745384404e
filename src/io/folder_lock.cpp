#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/io.h"

namespace {

// The descriptor stays open for the life of the process: the kernel drops the lock when the
// process ends, however it ends, so a crash never leaves a stale lock behind.
int heldLock = -1;

std::string workingFolderName() {
  char path[PATH_MAX];
  if (::getcwd(path, sizeof path) == nullptr) return ".";
  return path;
}

// The pid the holder wrote into the lock file, or "" when it cannot be read.
std::string holderPid(int fd) {
  char text[32] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return "";
  std::string pid(text, static_cast<size_t>(got));
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  for (char c : pid)
    if (c < '0' || c > '9') return "";
  return pid;
}

}  // namespace

bool lockWorkingFolder(std::string& error) {
  const int fd = ::open(kFolderLockFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int openError = errno;
    error = workingFolderName() + ": cannot lock the folder through '" + kFolderLockFileName +
            "' (" + (openError == ELOOP ? "it is a symbolic link" : std::strerror(openError)) +
            ")";
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lockError = errno;
    if (lockError == EWOULDBLOCK) {
      const std::string pid = holderPid(fd);
      error = workingFolderName() + ": another mlayout" + (pid.empty() ? "" : " (pid " + pid + ")") +
              " is using this folder; wait for it to end or work in another folder";
    } else {
      error = workingFolderName() + ": cannot lock the folder (" + std::strerror(lockError) + ")";
    }
    ::close(fd);
    return false;
  }
  // The pid is only for the message of a command that finds the folder taken. It is written over
  // the old one and the file then cut to its length: on ext4 a file cut to 0 and written again is
  // flushed to disk when it is closed, which made taking the lock wait for the disk.
  char pid[32];
  const int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(::getpid()));
  if (::pwrite(fd, pid, static_cast<size_t>(length), 0) != length ||
      ::ftruncate(fd, length) != 0) {
    // A lock without the pid still excludes the other commands.
  }
  if (heldLock >= 0) ::close(heldLock);
  heldLock = fd;
  return true;
}

void dropInheritedFolderLock() {
  // The lock belongs to the open file, which the parent's descriptor keeps open: closing this
  // copy leaves it held.
  if (heldLock >= 0) ::close(heldLock);
  heldLock = -1;
}
