#include <string>
#include <vector>

#include "formats/result_formats.h"
#include "io/io.h"
#include "result_files/result_files.h"
#include "result_files/result_lines.h"

ResultStatus readResultFile(const std::string& path, std::string& text, std::string& error) {
  std::string why;
  // A pipe that nobody writes to must not hold the reader up.
  switch (readFileBounded(path, static_cast<size_t>(kResultFileSizeLimit), text, why,
                          PipeOpen::noWait)) {
    case FileReadStatus::ok:
      return ResultStatus::ok;
    case FileReadStatus::missing:
      error = path + ": cannot be opened: " + why;
      return ResultStatus::absent;
    case FileReadStatus::cannotOpen:
      error = path + ": cannot be opened: " + why;
      return ResultStatus::unreadable;
    case FileReadStatus::folder:
      error = path + ": is a folder, not a result file";
      return ResultStatus::unreadable;
    case FileReadStatus::tooLarge:
      // An endless file (a device, a growing log) stops here too.
      error = path + ": larger than " + std::to_string(kResultFileSizeLimit) +
              " bytes, not a result file of this program";
      return ResultStatus::malformed;
    case FileReadStatus::readFailed:
      break;
  }
  error = path + ": cannot be read: " + why;
  return ResultStatus::unreadable;
}

namespace {

// The value of the line `key` of a run folder's "Run_settings.txt" when it is one of `names`;
// otherwise, or without the file or the line, `names`[0].
std::string runSetting(const std::string& folder, const char* key,
                       const std::vector<std::string>& names) {
  std::string text, error;
  if (readResultFile(folder + "/" + kRunSettingsFileName, text, error) != ResultStatus::ok)
    return names[0];
  const std::string prefix = std::string(key) + " ";
  for (const results_detail::TextLine& line : results_detail::splitLines(text)) {
    if (line.text.rfind(prefix, 0) != 0) continue;
    const std::string name = line.text.substr(prefix.size());
    for (const std::string& known : names)
      if (name == known) return name;
  }
  return names[0];
}

}  // namespace

std::string runEvaluator(const std::string& folder) {
  return runSetting(folder, kRunSettingsEvaluator, {"milp", "direct"});
}

std::string runSearchName(const std::string& folder) {
  return runSetting(folder, kRunSettingsSearch, {"deluge", "anneal"});
}
