#include <cstdio>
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
  // The file is written beside its place and renamed into it: a write that fails leaves what
  // was there as it was, and a hard link elsewhere keeps the old bytes; a device in its place
  // takes the text and stays.
  std::string why;
  const FileWrite written =
      replaceFileText(options.outPath, text, FileSync::none, LinkInPlace::refused, why);
  if (written == FileWrite::written) return 0;
  reportError("mlayout generate: %s: cannot %s the data file: %s",
              printableText(options.outPath).c_str(),
              written == FileWrite::notCreated ? "create" : "write", why.c_str());
  return 1;
}
