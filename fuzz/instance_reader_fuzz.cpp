// libFuzzer target: the data file reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Instance in{};
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!parseInstance(text, "fuzz.txt", in, error) && error.find("fuzz.txt: ") != 0) __builtin_trap();
  return 0;
}
