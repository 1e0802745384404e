#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/io.h"

namespace {

// The lock is a POSIX record lock over the whole file (fcntl), which belongs to this process
// alone: the worker processes it forks do not hold it, so a run that is killed frees its folder
// at once, even while its workers are still ending. (A flock lock would be shared with every
// child that has a copy of the descriptor.) The kernel drops it when the process ends, however
// it ends, so a crash never leaves a stale lock behind. The process must keep this descriptor
// open and close no other descriptor of the file: closing any of them drops the lock.
int heldLock = -1;

// Tries to take the whole file for this process without waiting. Returns 0 or the errno.
int tryLock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  return ::fcntl(fd, F_SETLK, &whole) == 0 ? 0 : errno;
}

// Whether the lock file of the working folder is the one this process holds already. It is not
// opened again then: closing that second descriptor would drop the lock.
bool holdsThisFolder() {
  struct stat held {
  }, here{};
  return heldLock >= 0 && ::fstat(heldLock, &held) == 0 &&
         ::lstat(kFolderLockFileName, &here) == 0 && held.st_dev == here.st_dev &&
         held.st_ino == here.st_ino;
}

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
  if (holdsThisFolder()) return true;
  const int fd = ::open(kFolderLockFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int openError = errno;
    error = workingFolderName() + ": cannot lock the folder through '" + kFolderLockFileName +
            "' (" + (openError == ELOOP ? "it is a symbolic link" : std::strerror(openError)) + ")";
    return false;
  }
  if (const int lockError = tryLock(fd); lockError != 0) {
    if (lockError == EAGAIN || lockError == EACCES) {
      const std::string pid = holderPid(fd);
      error = workingFolderName() + ": another mlayout" +
              (pid.empty() ? "" : " (pid " + pid + ")") +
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
  if (::pwrite(fd, pid, static_cast<size_t>(length), 0) != length || ::ftruncate(fd, length) != 0) {
    // A lock without the pid still excludes the other commands.
  }
  if (heldLock >= 0) ::close(heldLock);
  heldLock = fd;
  return true;
}
