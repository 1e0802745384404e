/*
 * Writes one message to stderr, erasing the progress line first lest they join.
 */
#include <cstdarg>
#include <cstdio>

#include "io/io.h"

void reportError(const char* format, ...) {
  std::fflush(stdout);
  clearProgressLine();
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
