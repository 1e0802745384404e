#include "app/commands.h"
#include "page/page.h"

int reportCommand(const ReportOptions& options, const Instance& instance) {
  // The page names the file at fault and the reason itself, and writes nothing then.
  return writeReportPage(instance, options.dataPath, options.outPath);
}
