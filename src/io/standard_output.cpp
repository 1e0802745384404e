#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/io.h"

namespace {

// The reason of the first write to standard output that failed, when it went through the
// line-buffered stream.
int firstWriteError = 0;

ssize_t writeLines(void*, const char* bytes, size_t size) {
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (firstWriteError == 0) firstWriteError = n < 0 ? errno : EIO;
      return written > 0 ? static_cast<ssize_t>(written) : -1;
    }
    written += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(written);
}

}  // namespace

void writeStandardOutputByLines() {
  cookie_io_functions_t functions{};
  functions.write = writeLines;
  FILE* lines = fopencookie(nullptr, "w", functions);
  if (lines == nullptr) return;
  if (std::setvbuf(lines, nullptr, _IOLBF, BUFSIZ) != 0) {
    std::fclose(lines);
    return;
  }
  std::fflush(stdout);
  stdout = lines;
}

bool standardOutputWritten(const char* command) {
  static bool reported = false;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  int reason = errno;
  if (flushed && std::ferror(stdout) == 0) return true;
  if (reason == 0) reason = firstWriteError;
  if (!reported) {
    // The error flag stays set once a write failed; the reason is known when this flush failed
    // or the failed write went through the line-buffered stream.
    reportError("%s: cannot write standard output%s%s", command, reason != 0 ? ": " : "",
                reason != 0 ? std::strerror(reason) : "");
    reported = true;
  }
  return false;
}
