#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "data/instance_text.h"
#include "direct/direct_solve.h"
#include "io/io.h"

int generateCommand(const GenerateOptions& options) {
  const Instance data = generateInstance(options.settings);
  const std::string text = instanceText(data);
  // The file reads back to the same instance: what is written is a data file the program takes.
  Instance readBack;
  std::string error;
  if (!parseInstance(text, "(generated)", readBack, error) || !(readBack == data)) {
    reportError("mlayout generate: the generated data does not read back: %s", error.c_str());
    return 1;
  }
  // Data on which every plan is without solution is of no use to a run: it is not written.
  std::string rows;
  const int unsolvable = periodWithoutSolution(data, rows);
  if (unsolvable >= 0) {
    reportError(
        "mlayout generate: the data drawn has no solution in period %d (%s); try another --seed "
        "or a looser --tightness",
        unsolvable, rows.c_str());
    return 1;
  }
  if (options.outPath.empty()) {
    std::fputs(text.c_str(), stdout);
    return standardOutputWritten("mlayout generate") ? 0 : 1;
  }
  std::string why;
  FILE* file = openOutputFile(options.outPath.c_str(), "w", why);
  if (file == nullptr) {
    reportError("mlayout generate: %s: cannot create the data file: %s",
                printableText(options.outPath).c_str(), why.c_str());
    return 1;
  }
  errno = 0;
  const bool written = std::fputs(text.c_str(), file) >= 0 && std::fflush(file) == 0;
  const int reason = written ? 0 : errno;
  if (std::fclose(file) != 0 || !written) {
    reportError("mlayout generate: %s: cannot write the data file: %s",
                printableText(options.outPath).c_str(),
                reason != 0 ? std::strerror(reason) : "write error");
    std::remove(options.outPath.c_str());
    return 1;
  }
  return 0;
}
