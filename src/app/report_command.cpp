#include "app/commands.h"
#include "page/page.h"

int reportCommand(const ReportOptions& options) {
  // The page names the file at fault and the reason itself, and writes nothing then.
  return writeReportPage(options.dataPath, options.outPath);
}
