#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "app/commands.h"
#include "page/page.h"

int reportCommand(const ReportOptions& options, const Instance& instance) {
  // The page names the file at fault and the reason itself, and writes nothing then.
  return writeReportPage(instance, options.dataPath, options.outPath);
}

bool reportWritesInWorkingFolder(const ReportOptions& options) {
  const std::filesystem::path out(options.outPath);
  std::error_code ignored;
  if (std::filesystem::equivalent(out.has_parent_path() ? out.parent_path() : ".", ".", ignored))
    return true;
  // The cost of the best plan writes "model.lp" in the working folder whenever it can. A folder
  // the command cannot write, one of a finished run kept read-only, is left as it is: the page
  // goes elsewhere and nothing is written there.
  return ::access(".", W_OK) == 0;
}
