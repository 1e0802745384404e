#pragma once

#include <cstdarg>
#include <string>

// Where a command's console lines go. The command makes one (the program's writes to standard
// output) and hands it to what it calls; the libraries write their lines through it and never
// to standard output themselves. A test hands in one that keeps the text.
class Console {
 public:
  virtual ~Console() = default;

  // Writes `text` as it is; a line carries its own line end.
  virtual void write(const std::string& text) = 0;

  // True when the console shows every line: the evaluations' lines, the moves' lines, the
  // per-iteration lines, the best-ever listings and the final variable values (a quiet run
  // shows none of them).
  virtual bool showsDetail() const = 0;

  // Writes the printf-style text.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The printf-style text, of any length.
std::string formattedText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for the arguments of a caller's own variadic function.
std::string formattedTextOf(const char* format, va_list args);
