#include <cstdio>

#include "app/commands.h"
#include "data/instance.h"
#include "model/model_writer.h"

namespace {

int usageError(const std::string& message) {
  std::fprintf(stderr, "mlayout model: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int modelCommand(const std::vector<std::string>& args) {
  std::string dataPath = kDataFileName;
  int period = -1;  // -1: the three-period model
  std::vector<std::string> planWords;
  for (size_t a = 0; a < args.size(); ++a) {
    const std::string& word = args[a];
    if (word == "--help" || word == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (word == "--data" || word == "--period") {
      if (a + 1 >= args.size()) return usageError(word + " needs a value");
      const std::string& value = args[++a];
      if (word == "--data") {
        if (value.empty()) return usageError("--data needs a file name");
        dataPath = value;
      } else {
        if (value.size() != 1 || value[0] < '0' || value[0] >= '0' + kPeriods)
          return usageError("--period is '" + value + "': periods are 0 to " +
                            std::to_string(kPeriods - 1));
        period = value[0] - '0';
      }
      continue;
    }
    // Plan numbers never start with '-', so any such word is an option this command lacks.
    if (!word.empty() && word[0] == '-') return usageError("unknown option '" + word + "'");
    planWords.push_back(word);
  }

  LayoutPlan plan = zeroPlan();
  std::string error;
  if (!parsePlanArguments(planWords, plan, error)) return usageError(error);

  const ReadStatus status = readInstance(dataPath);
  if (status == ReadStatus::cannotOpen) {
    // The reader's own message goes to standard output without a line end: end that line, and
    // name the file on standard error.
    std::fputs("\n", stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "mlayout model: cannot open the data file %s\n", dataPath.c_str());
    return 2;
  }
  if (status != ReadStatus::ok) return 2;

  const PlacementMatrix x = buildPlacementMatrix(plan);
  const bool written = period >= 0 ? writePeriodModel(plan, x, period, kModelFileName)
                                   : writeThreePeriodModel(plan, x, kModelFileName);
  return written ? 0 : 1;
}
