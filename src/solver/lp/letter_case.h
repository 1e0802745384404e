#pragma once

#include <string_view>

// ASCII letters without regard to case, as the LP format reads its keywords and the solver its
// file types.

// `c` with an upper-case ASCII letter made lower case; any other character as it is.
inline char lowerCaseLetter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `a` and `b` hold the same characters, ASCII letters compared without case.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerCaseLetter(a[i]) != lowerCaseLetter(b[i])) return false;
  }
  return true;
}
