#pragma once

// Reading what a run of the program wrote: its lines, and its text with the durations masked.

#include <regex>
#include <sstream>
#include <string>
#include <vector>

// The lines of `text`, without their line ends (none for a last line ending in one).
inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Durations are the one part of a run that differs between runs of one seed: each number with
// two or three decimals becomes "#".
inline std::string maskDurations(const std::string& text) {
  static const std::regex duration(R"(\d+\.\d{2,3})");
  return std::regex_replace(text, duration, "#");
}
