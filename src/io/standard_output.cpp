#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/io.h"

bool standardOutputWritten(const char* command) {
  static bool reported = false;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int reason = errno;
  if (flushed && std::ferror(stdout) == 0) return true;
  if (!reported) {
    // The error flag stays set once a write failed; the reason is known when this flush failed.
    reportError("%s: cannot write standard output%s%s", command, reason != 0 ? ": " : "",
                reason != 0 ? std::strerror(reason) : "");
    reported = true;
  }
  return false;
}
