#include <cstdio>
#include <string>
#include <vector>

#include "app/commands.h"
#include "data/instance.h"
#include "eval/evaluate.h"
#include "solver/solver.h"

namespace {

int usageError(const std::string& message) {
  std::fprintf(stderr, "mlayout cost: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int costCommand(const std::vector<std::string>& args) {
  std::string dataPath = kDataFileName;
  bool cache = true;
  std::vector<std::string> planWords;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--data") {
      if (i + 1 >= args.size()) return usageError("--data needs a file name");
      dataPath = args[++i];
    } else if (arg.rfind("--data=", 0) == 0) {
      dataPath = arg.substr(7);
    } else if (arg == "--no-cache") {
      cache = false;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option '" + arg + "'");
    } else {
      planWords.push_back(arg);
    }
  }
  if (dataPath.empty()) return usageError("--data needs a file name");

  LayoutPlan plan = zeroPlan();
  std::string error;
  if (!parsePlanArguments(planWords, plan, error)) return usageError(error);

  switch (readInstance(dataPath)) {
    case ReadStatus::ok:
      break;
    case ReadStatus::cannotOpen:
      std::fprintf(stderr, "mlayout cost: cannot open the data file '%s'\n", dataPath.c_str());
      return 2;
    case ReadStatus::malformed:
      return 2;
  }

  if (!cache) solverSetCacheEnabled(false);
  const PlanCost cost = costPlan(plan);
  std::printf("%d\n", cost.total);
  std::printf("rearrangement %d\n", cost.rearrangement);
  for (int s = 0; s < kPeriods; ++s) {
    if (cost.solved[s]) {
      std::printf("period %d %d\n", s, cost.period[s]);
    } else {
      std::printf("period %d none\n", s);
    }
  }
  return cost.complete ? 0 : 1;
}
