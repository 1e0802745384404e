/*
 * Prints the instance's digest; the closing output check, not printf's result, decides the exit
 * status.
 */
#include <cstdio>

#include "app/commands.h"
#include "data/instance_text.h"
#include "io/io.h"

int digestCommand(const Instance& instance) {
  std::printf("%s\n", instanceDigest(instance).c_str());
  return standardOutputWritten("mlayout digest") ? 0 : 1;
}
