#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "io/io.h"

namespace {

// Closes the descriptor when the read ends, however it ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

FileReadStatus failed(FileReadStatus status, std::string& bytes, std::string& why,
                      std::string reason) {
  bytes.clear();
  why = std::move(reason);
  return status;
}

}  // namespace

FileReadStatus readFileBounded(const std::string& path, size_t limit, std::string& bytes,
                               std::string& why, PipeOpen pipeOpen) {
  bytes.clear();
  why.clear();
  try {
    // Without O_NONBLOCK a named pipe without a writer waits here for one.
    const int wait = pipeOpen == PipeOpen::noWait ? O_NONBLOCK : 0;
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | wait)};
    if (file.fd < 0) {
      const int openError = errno;
      return failed(openError == ENOENT ? FileReadStatus::missing : FileReadStatus::cannotOpen,
                    bytes, why, std::strerror(openError));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
      return failed(FileReadStatus::readFailed, bytes, why, std::strerror(errno));
    // A folder opens for reading, but holds no bytes to read.
    if (S_ISDIR(info.st_mode))
      return failed(FileReadStatus::folder, bytes, why, std::strerror(EISDIR));
    // Reads wait again once the file is open.
    if (wait != 0) {
      const int flags = ::fcntl(file.fd, F_GETFL);
      if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    // The size of a regular file refuses it before any byte is read; devices and pipes say
    // nothing of their length and are read up to one byte past the limit.
    if (S_ISREG(info.st_mode)) {
      if (static_cast<unsigned long long>(info.st_size) > limit)
        return failed(FileReadStatus::tooLarge, bytes, why, tooLarge);
      bytes.reserve(static_cast<size_t>(info.st_size));
    }
    char buffer[1 << 16];
    for (;;) {
      // One byte more than the limit allows shows a longer file.
      size_t room = limit - bytes.size();
      if (room < sizeof buffer) ++room;
      const ssize_t got = ::read(file.fd, buffer, room < sizeof buffer ? room : sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return failed(FileReadStatus::readFailed, bytes, why, std::strerror(errno));
      }
      if (got == 0) return FileReadStatus::ok;
      bytes.append(buffer, static_cast<size_t>(got));
      // A regular file that grew while it was read is refused like one that was large.
      if (bytes.size() > limit) return failed(FileReadStatus::tooLarge, bytes, why, tooLarge);
    }
  } catch (const std::bad_alloc&) {
    std::string().swap(bytes);
    why = "out of memory";
    return FileReadStatus::readFailed;
  }
}
