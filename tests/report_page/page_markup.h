#pragma once

// Reading the text of a report page in tests.

#include <regex>
#include <string>
#include <vector>

inline int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The drawing of one period.
inline std::string layoutOf(const std::string& page, int period) {
  const std::string start = "<svg class=\"layout\" data-period=\"" + std::to_string(period) + "\"";
  const size_t from = page.find(start);
  if (from == std::string::npos) return std::string();
  return page.substr(from, page.find("</svg>", from) - from);
}

// Every match of `pattern` in `text`, as the list of its groups.
inline std::vector<std::vector<std::string>> matches(const std::string& text,
                                                     const std::string& pattern) {
  std::vector<std::vector<std::string>> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    std::vector<std::string> groups;
    for (size_t g = 1; g < it->size(); ++g) groups.push_back((*it)[g].str());
    found.push_back(groups);
  }
  return found;
}
