// libFuzzer target: LP texts read by the solver stand-in and, when small, solved by GLPK
// through it, with and without presolve.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = reader_checks::checkLpSolve(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "LP solve: %s\n", broken.c_str());
    __builtin_trap();
  }
  return 0;
}
