#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "results/results.h"

ResultStatus readResultFile(const std::string& path, std::string& text, std::string& error) {
  // Opened without waiting, so that a pipe nobody writes to cannot hold the reader up; reads
  // wait again once it is open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int openError = errno;
    error = path + ": cannot be opened: " + std::strerror(openError);
    return openError == ENOENT ? ResultStatus::absent : ResultStatus::unreadable;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    error = path + ": is a folder, not a result file";
    ::close(fd);
    return ResultStatus::unreadable;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  text.clear();
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int readError = errno;
      ::close(fd);
      error = path + ": cannot be read: " + std::strerror(readError);
      return ResultStatus::unreadable;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
    // An endless file (a device, a growing log) stops here.
    if (static_cast<long long>(text.size()) > kResultFileSizeLimit) {
      ::close(fd);
      error = path + ": larger than " + std::to_string(kResultFileSizeLimit) +
              " bytes, not a result file of this program";
      text.clear();
      return ResultStatus::malformed;
    }
  }
  ::close(fd);
  return ResultStatus::ok;
}
