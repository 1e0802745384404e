/*
 * Turns a work count and the elapsed seconds into one progress text, a terminal bar or a sentence.
 * The counts are clamped first, which keeps the divisions and the bar's fill in range.
 */
#include <cstdio>

#include "optimum/optimum.h"

namespace {

// "M:SS", or "H:MM:SS" from one hour on.
std::string durationText(double seconds) {
  // Negated so that NaN, which fails every comparison, also becomes 0.
  if (!(seconds > 0)) seconds = 0;
  // Rounds to the nearest second before splitting, so 59.6 prints as 1:00.
  const long long whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

constexpr int kBarWidth = 30;

}  // namespace

std::string progressText(long long done, long long total, double elapsedSeconds, bool bar,
                         ProgressPhase phase) {
  // Must come before done is capped by total; 0 of 0 then shows as 0/1 instead of dividing by
  // zero.
  if (total < 1) total = 1;
  if (done < 0) done = 0;
  if (done > total) done = total;
  // The time left is extrapolated from the rate so far; unknown before the first model.
  const std::string left = done == 0
                               ? "?"
                               : durationText(elapsedSeconds * static_cast<double>(total - done) /
                                              static_cast<double>(done));
  const std::string elapsed = durationText(elapsedSeconds);
  const std::string counts = std::to_string(done) + "/" + std::to_string(total);
  const bool changes = phase == ProgressPhase::changes;
  if (bar) {
    // Truncated, so 39 of 40 gives 29.25 and draws 29 marks and one space.
    const int filled = static_cast<int>(static_cast<long double>(kBarWidth) * done / total);
    std::string text = "[";
    text.append(filled, '#');
    text.append(kBarWidth - filled, ' ');
    text += "] " + counts + (changes ? " rows, changes between periods" : "") + "  elapsed " +
            elapsed + "  left " + left;
    return text;
  }
  const std::string what =
      changes ? " rows compared for the changes between periods" : " models solved";
  if (done == total) return "optimum: " + counts + what + " in " + elapsed + "\n";
  return "optimum: " + counts + what + ", elapsed " + elapsed + ", about " + left + " left\n";
}
