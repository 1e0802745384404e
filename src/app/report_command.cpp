#include <filesystem>
#include <system_error>

#include "app/commands.h"
#include "report_page/report_page.h"

int reportCommand(const ReportOptions& options, const Instance& instance) {
  // The page names the file at fault and the reason itself, and writes nothing then.
  return writeReportPage(instance, options.dataPath, options.outPath, options.bestKnownPath);
}

bool reportWritesInWorkingFolder(const ReportOptions& options) {
  // Only the page may go there: its costs are computed without a file in the run folder.
  const std::filesystem::path out(options.outPath);
  std::error_code ignored;
  return std::filesystem::equivalent(out.has_parent_path() ? out.parent_path() : ".", ".", ignored);
}
