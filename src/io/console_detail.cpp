#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "io/io.h"

namespace {

ConsoleDetail detail = ConsoleDetail::full;
bool progressWanted = false;
bool progressShown = false;
std::string lastProgressText;  // what showProgressLine drew last

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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
  if (!progressWanted) return;
  lastProgressText = text;
  drawProgressLine(text);
}

LongWorkNote::LongWorkNote(std::string what) : what_(std::move(what)), start_(monotonicSeconds()) {}

void LongWorkNote::tick() {
  constexpr double kFirstAfterSeconds = 3.0;
  if (!progressWanted) return;
  const double now = monotonicSeconds();
  if (now - start_ < kFirstAfterSeconds || (lastShown_ >= 0 && now - lastShown_ < 1.0)) return;
  lastShown_ = now;
  const long long seconds = static_cast<long long>(now - start_);
  drawProgressLine((lastProgressText.empty() ? "" : lastProgressText + "  |  ") + what_ + " for " +
                   std::to_string(seconds) + " s");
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
