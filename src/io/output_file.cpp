#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/io.h"

std::string openFailureText(int error) {
  if (error == ELOOP) return "it is a symbolic link, and files are never written through links";
  return std::strerror(error);
}

int openOutputDescriptor(const char* name, bool append, bool truncate, std::string& why) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  if (append) flags |= O_APPEND;
  int fd;
  do {
    fd = ::open(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why = openFailureText(errno);
    return fd;
  }
  if (append) return fd;
  // The file is opened before anything else, so that a link or a folder in its place is refused
  // as before. A file that another name shares (a hard link, as `cp -al` makes) is never written
  // over nor emptied: the other name keeps its bytes, and this one gets a new file. A file to be
  // emptied is replaced by a new one too, so that a reader that has it open keeps what it read;
  // only where no new file can be made beside it (a folder that cannot be written) is a file of
  // no other name emptied in place.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return fd;
  const bool shared = status.st_nlink > 1;
  if (!shared && !(truncate && status.st_size > 0)) return fd;
  const int fresh = newFileInPlace(name, status.st_mode & 07777, why);
  if (fresh >= 0 || shared) {
    ::close(fd);
    return fresh;
  }
  if (::ftruncate(fd, 0) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

FILE* openOutputFile(const char* name, const char* mode, std::string& why) {
  const bool append = mode[0] == 'a';
  if (!append && mode[0] != 'w') {
    why = std::string("unknown mode '") + mode + "'";
    return nullptr;
  }
  // "at" appends without truncating, "wt" truncates; letters after the first are ignored.
  const int fd = openOutputDescriptor(name, append, !append, why);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, append ? "a" : "w");
  if (file == nullptr) {
    // Read before close, which may change errno.
    why = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

FILE* openResultFile(const char* name, const char* mode) {
  const bool append = mode[0] == 'a';
  std::string why;
  FILE* file = openOutputFile(name, mode, why);
  if (file == nullptr) {
    reportError(append ? "Yazma Hatasi" : "Okuma Hatasi");
    reportError("%s: cannot %s the result file: %s", name, append ? "append to" : "create",
                why.c_str());
  }
  return file;
}

bool closeResultFile(FILE* file, const char* name) {
  // Cleared so that a stale errno is not given as the reason.
  errno = 0;
  const bool flushed = std::fflush(file) == 0;
  int reason = flushed ? 0 : errno;
  // An earlier failed write leaves the error flag set even when this flush succeeds; the reason
  // then stays 0 unless fclose fails too.
  const bool written = flushed && std::ferror(file) == 0;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  if (!closed && reason == 0) reason = errno;
  if (written && closed) return true;
  reportError("Yazma Hatasi");
  reportError("%s: cannot write the result file: %s", name,
              reason != 0 ? std::strerror(reason) : "a write failed");
  return false;
}
