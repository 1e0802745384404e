// libFuzzer target: the data file reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = reader_checks::checkInstanceText(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "instance reader: %s\n", broken.c_str());
    __builtin_trap();
  }
  return 0;
}
