/*
 * Reads a result file whole, up to a size limit, and turns each way of failing into a status and a
 * message naming the path. Two lookups build on it to find the evaluator and the search named in a
 * run folder's settings; they answer with a name in any case and do not fail.
 */
#include <string>
#include <vector>

#include "eval/evaluators.h"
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
    // The message is the same as for cannotOpen, but the status differs: callers such as
    // writeReportPage accept an absent trace or optimum file and treat an unreadable trace as a
    // fault.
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

std::string runEvaluator(const std::string& folder, std::string& why) {
  const std::string path = folder + "/" + kRunSettingsFileName;
  std::string text, error;
  if (readResultFile(path, text, error) != ResultStatus::ok) {
    why = error;
    return "unknown";
  }
  // The blank at the end keeps a longer word that merely starts with the key from matching.
  const std::string key = std::string(kRunSettingsEvaluator) + " ";
  for (const results_detail::TextLine& line : results_detail::splitLines(text)) {
    if (line.text.rfind(key, 0) != 0) continue;
    const std::string name = line.text.substr(key.size());
    Evaluator named;
    // `named` serves only to test the name. The first line with the key decides: an unknown name
    // ends the search, even if a later line holds a good one.
    if (Evaluator::parse(name, named)) return name;
    why = path + ":" + std::to_string(line.number) + ": names the evaluator '" + name +
          "', which is " + Evaluator::noneOfText();
    return "unknown";
  }
  why = path + ": names no evaluator";
  return "unknown";
}

// `why` is set only when an unknown search is named; in the other cases it keeps what the caller
// had in it.
std::string runSearchName(const std::string& folder, std::string& why) {
  const std::string path = folder + "/" + kRunSettingsFileName;
  std::string text, error;
  // Without the file the evaluator's message names it already; the deluge writes no line.
  if (readResultFile(path, text, error) != ResultStatus::ok) return "deluge";
  const std::string key = std::string(kRunSettingsSearch) + " ";
  for (const results_detail::TextLine& line : results_detail::splitLines(text)) {
    if (line.text.rfind(key, 0) != 0) continue;
    const std::string name = line.text.substr(key.size());
    if (name == "deluge" || name == "anneal") return name;
    why = path + ":" + std::to_string(line.number) + ": names the search '" + name +
          "', which is neither deluge nor anneal";
    return "unknown";
  }
  return "deluge";
}
