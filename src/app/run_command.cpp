#include <cstdio>
#include <ctime>

#include "app/commands.h"
#include "data/instance.h"
#include "plan/random.h"

int runCommand(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "mlayout: unknown argument '%s'\n%s", args[0].c_str(), kUsage);
    return 2;
  }
  if (readInstance() != ReadStatus::ok) return 1;
  seedRandom(static_cast<uint32_t>(std::time(nullptr)));
  printPlanListing(stdout, makeInitialPlan());
  return 0;
}
