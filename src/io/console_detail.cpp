#include <unistd.h>

#include <cstdio>
#include <string>

#include "io/io.h"

namespace {

ConsoleDetail detail = ConsoleDetail::full;
bool progressWanted = false;
bool progressShown = false;

}  // namespace

void setConsoleDetail(ConsoleDetail newDetail) {
  detail = newDetail;
  // A quiet run that someone watches keeps one line of progress on the terminal; redirected,
  // standard error gets nothing but the messages.
  progressWanted = newDetail == ConsoleDetail::quiet && ::isatty(STDERR_FILENO) == 1;
}

bool consoleShowsDetail() { return detail == ConsoleDetail::full; }

bool progressLineWanted() { return progressWanted; }

void showProgressLine(const std::string& text) {
  if (progressWanted) drawProgressLine(text);
}

void drawProgressLine(const std::string& text) {
  // A line of standard output still in its buffer goes out before the progress line is drawn.
  std::fflush(stdout);
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
  progressShown = true;
}

void clearProgressLine() {
  if (!progressShown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown = false;
}

void keepProgressLine() {
  if (!progressShown) return;
  std::fputs("\n", stderr);
  std::fflush(stderr);
  progressShown = false;
}
