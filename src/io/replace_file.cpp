#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "io/io.h"

namespace {

// The name of a new file beside `path`: hidden, so that no listing of the folder takes it for
// one of the program's files while it is being written.
std::string temporaryNameBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".XXXXXX";
}

// Writes all of `text` to `fd`. Returns 0 or the errno of the write that failed.
int writeAll(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? errno : EIO;
    written += static_cast<size_t>(put);
  }
  return 0;
}

// The permissions a file the program makes gets: those of a file created with 0666.
mode_t newFilePermissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int newFileInPlace(const char* name, mode_t permissions, std::string& why) {
  std::string temporary = temporaryNameBeside(name);
  const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  // mkostemp makes the file private; it gets the permissions of the file it replaces.
  int error = ::fchmod(fd, permissions) == 0 ? 0 : errno;
  if (error == 0 && ::rename(temporary.c_str(), name) != 0) error = errno;
  if (error == 0) return fd;
  ::close(fd);
  ::unlink(temporary.c_str());
  why = std::strerror(error);
  return -1;
}

FileWrite replaceFileText(const std::string& path, const std::string& text, FileSync sync,
                          LinkInPlace link, std::string& why) {
  struct stat status {};
  bool present = ::lstat(path.c_str(), &status) == 0;
  if (!present && errno != ENOENT) {
    why = std::strerror(errno);
    return FileWrite::notCreated;
  }
  if (present && S_ISLNK(status.st_mode) && link == LinkInPlace::replaced) present = false;
  if (present && (S_ISLNK(status.st_mode) || S_ISDIR(status.st_mode))) {
    why = openFailureText(S_ISLNK(status.st_mode) ? ELOOP : EISDIR);
    return FileWrite::notCreated;
  }

  // A device or a pipe takes the text as it is: it is no file to replace, and it stays.
  if (present && !S_ISREG(status.st_mode)) {
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      why = openFailureText(errno);
      return FileWrite::notCreated;
    }
    int error = writeAll(fd, text);
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0) return FileWrite::written;
    why = std::strerror(error);
    return FileWrite::notWritten;
  }

  std::string temporary = temporaryNameBeside(path);
  const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return FileWrite::notCreated;
  }
  const mode_t permissions = present ? (status.st_mode & 07777) : newFilePermissions();
  int error = ::fchmod(fd, permissions) == 0 ? 0 : errno;
  if (error == 0) error = writeAll(fd, text);
  if (error == 0 && sync == FileSync::toDisk && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return FileWrite::written;
  ::unlink(temporary.c_str());
  why = std::strerror(error);
  return FileWrite::notWritten;
}

bool namesFile(const std::string& path, const std::string& kept) {
  namespace fs = std::filesystem;
  const fs::path given(path), keptPath(kept);
  std::error_code ignored;
  if (fs::equivalent(given, keptPath, ignored)) return true;
  if (given.filename() != keptPath.filename()) return false;
  const fs::path folder = given.has_parent_path() ? given.parent_path() : ".";
  const fs::path keptFolder = keptPath.has_parent_path() ? keptPath.parent_path() : ".";
  return fs::equivalent(folder, keptFolder, ignored);
}
