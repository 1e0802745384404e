/*
 * Formats printf-style arguments into a string, in a stack buffer when the text fits and otherwise
 * in a second pass sized by the first.
 */
#include "io/console.h"

#include <cstdarg>
#include <cstdio>

std::string formattedTextOf(const char* format, va_list args) {
  char buffer[512];
  va_list again;
  // The first vsnprintf uses up `args`, so a second pass needs this copy.
  va_copy(again, args);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (length < 0) {
    va_end(again);
    return std::string();
  }
  // The length leaves out the null: 511 characters fit, 512 take the second pass.
  if (static_cast<size_t>(length) < sizeof buffer) {
    va_end(again);
    return std::string(buffer, static_cast<size_t>(length));
  }
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, again);
  va_end(again);
  text.resize(static_cast<size_t>(length));
  return text;
}

std::string formattedText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formattedTextOf(format, args);
  va_end(args);
  return text;
}

void Console::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formattedTextOf(format, args);
  va_end(args);
  write(text);
}
