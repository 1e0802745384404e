#include <cstdio>

#include "app/commands.h"

int modelCommand(const std::vector<std::string>&) {
  std::fputs("mlayout: this command is not built yet\n", stderr);
  return 2;
}
