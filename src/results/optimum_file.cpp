/*
 * Reads a number from the first line of an optimum file; later lines are ignored, and on a parse
 * failure the caller's value stays unchanged.
 */
#include "results/result_lines.h"
#include "results/results.h"

using namespace results_detail;

bool parseOptimumFile(const std::string& text, const std::string& fileName, long long& optimum,
                      std::string& error) {
  const std::vector<TextLine> lines = splitLines(text);
  const std::string first = lines.empty() ? std::string() : lines[0].text;
  // The match includes the space. A shorter line fails the comparison, so substr runs only when
  // the line has at least these 8 characters.
  const std::string prefix = "optimum ";
  double value = 0.0;
  // Plan costs are sums of 32-bit costs, well inside what a double holds exactly.
  if (first.compare(0, prefix.size(), prefix) != 0 ||
      !parseWholeDouble(first.substr(prefix.size()), value) || value > 9e15 || value < -9e15) {
    error = located(fileName, 1,
                    "expected 'optimum N' as mlayout optimum prints it, found " +
                        (lines.empty() ? std::string("an empty file") : shown(first)));
    return false;
  }
  // The 9e15 limit lies just below 2^53 (about 9.007e15).
  optimum = static_cast<long long>(value);
  return true;
}

ResultStatus readOptimumFile(const std::string& path, long long& optimum, std::string& error) {
  return readParsed(path, optimum, error, parseOptimumFile);
}
