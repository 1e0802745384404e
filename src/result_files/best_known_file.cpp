/*
 * Turns the text of a best-known values file into a map from data digest to value, name and line
 * number. Lines are split into words, checked one after the other and gathered in a local map,
 * which is copied to the caller's only after the last line has passed, so a refused file changes
 * nothing there. Reading from disk hands the same parser to readParsed.
 */
#include <cctype>

#include "result_files/result_files.h"
#include "result_files/result_lines.h"

using namespace results_detail;

namespace {

// The words of a line, split at blanks and tabs.
std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// Upper-case digits are refused because digests are compared as plain strings: one digest in two
// spellings would become two map keys and slip past the duplicate check.
bool isDigest(const std::string& word) {
  if (word.size() != 32) return false;
  for (char c : word)
    if (!std::isxdigit(static_cast<unsigned char>(c)) ||
        std::isupper(static_cast<unsigned char>(c)))
      return false;
  return true;
}

}  // namespace

bool parseBestKnownFile(const std::string& text, const std::string& fileName,
                        BestKnownValues& values, std::string& error) {
  BestKnownValues parsed;
  for (const TextLine& line : splitLines(text)) {
    const std::vector<std::string> words = wordsOf(line.text);
    // wordsOf yields no empty word, so words[0][0] exists; a '#' after leading blanks marks a
    // skipped line too.
    if (words.empty() || words[0][0] == '#') continue;
    if (!isDigest(words[0])) {
      error = located(fileName, line.number,
                      "expected a data digest of 32 hexadecimal digits (as `mlayout digest "
                      "--data FILE` prints it), found " +
                          shown(words[0]));
      return false;
    }
    double value = 0.0;
    // 9e15 lies below 2^53 (about 9.007e15), so the cast to long long below is exact.
    if (words.size() < 2 || !parseWholeDouble(words[1], value) || value > 9e15 || value < -9e15) {
      error = located(fileName, line.number,
                      "expected the best-known value, a whole number, after the digest, found " +
                          (words.size() < 2 ? std::string("nothing") : shown(words[1])));
      return false;
    }
    const auto known = parsed.find(words[0]);
    if (known != parsed.end()) {
      error = located(fileName, line.number,
                      "the digest " + words[0] + " is given a value on line " +
                          std::to_string(known->second.line) + " already");
      return false;
    }
    BestKnownValue entry;
    entry.value = static_cast<long long>(value);
    entry.line = line.number;
    for (size_t w = 2; w < words.size(); ++w) entry.name += (w > 2 ? " " : "") + words[w];
    parsed[words[0]] = entry;
  }
  values = parsed;
  return true;
}

ResultStatus readBestKnownFile(const std::string& path, BestKnownValues& values,
                               std::string& error) {
  return readParsed(path, values, error, parseBestKnownFile);
}
