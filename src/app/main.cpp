#include <cstdio>
#include <string>
#include <vector>

#include "app/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) {
    const std::string& first = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (first == "--help" || first == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (first == "--version") {
      std::printf("mlayout %s\n", MLAYOUT_VERSION);
      return 0;
    }
    if (first == "model") return modelCommand(rest);
    if (first == "cost") return costCommand(rest);
    if (first == "optimum") return optimumCommand(rest);
  }
  return runCommand(args);
}
