// libFuzzer target: the LP reader of the solver stand-in on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LpModel model;
  const std::string broken = reader_checks::checkLpText(data, size, model);
  if (!broken.empty()) {
    std::fprintf(stderr, "LP reader: %s\n", broken.c_str());
    __builtin_trap();
  }
  return 0;
}
