#include "app/argument_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/default_jobs.h"

bool parseWholeNumber(const std::string& text, long long least, long long most, long long& value) {
  // Eighteen digits at most stay below the long long limit of about 9.2e18, so std::stoll cannot
  // throw; leading zeros count towards the eighteen.
  bool valid = !text.empty() && text.size() <= 18;
  for (char c : text) valid = valid && c >= '0' && c <= '9';
  if (!valid) return false;
  value = std::stoll(text);
  // A number out of range has already been stored in value, so callers must go by the result.
  return value >= least && value <= most;
}

// CLI11 alone would read "010" as octal 8 and take "0x10" or a leading blank; the digits are
// left without leading zeros, so that CLI11's own conversion then reads the number they show.
CLI::Validator wholeNumber(long long least, long long most, const std::string& range) {
  return CLI::Validator(
      [least, most, range](std::string& text) -> std::string {
        long long value = 0;
        const bool valid = parseWholeNumber(text, least, most, value);
        // "007" becomes "7"; a rejected text stays as typed for the message to quote.
        if (valid) text = std::to_string(value);
        return valid ? std::string()
                     : "expected a whole number " + range + ", found '" + text + "'";
      },
      "");
}

CLI::Validator onOrOff() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text != "on" && text != "off") return "expected on or off, found '" + text + "'";
        text = text == "on" ? "1" : "0";
        return std::string();
      },
      "");
}

CLI::Validator seedNumber() { return wholeNumber(0, 4294967295LL, "0 to 4294967295"); }

// Past the most jobs any command takes, the number is the most: one cap for every command, for
// numbers of any length.
CLI::Validator jobsNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        bool digits = !text.empty();
        for (char c : text) digits = digits && c >= '0' && c <= '9';
        const size_t first = text.find_first_not_of('0');
        if (!digits || first == std::string::npos)
          return "expected a whole number of at least 1, found '" + text + "'";
        // More digits than a long long holds is more than the most.
        const std::string number = text.substr(first);
        const long long value = number.size() > 18 ? mostJobs() : std::stoll(number);
        text = std::to_string(std::min<long long>(value, mostJobs()));
        return std::string();
      },
      "");
}

CLI::Validator positiveSeconds(double most) {
  return CLI::Validator(
      [most](std::string& text) -> std::string {
        size_t digits = 0, point = 0;
        bool valid = !text.empty() && text.size() <= 24;
        for (char c : text) {
          if (c >= '0' && c <= '9') {
            ++digits;
          } else if (c == '.' && point == 0) {
            point = 1;
          } else {
            valid = false;
          }
        }
        // Refuses ".5", "5." and a lone point; signs, exponents and "inf", which strtod would
        // accept, already failed in the loop.
        valid = valid && digits > 0 && text.front() != '.' && text.back() != '.';
        const double value = valid ? std::strtod(text.c_str(), nullptr) : 0.0;
        // Zero, as in "0.0", is refused here.
        valid = valid && value > 0.0 && value <= most;
        char mostText[32];
        std::snprintf(mostText, sizeof mostText, "%.0f", most);
        return valid ? std::string()
                     : "expected seconds above 0 and at most " + std::string(mostText) +
                           ", found '" + text + "'";
      },
      "");
}

CLI::Validator fileName() {
  return CLI::Validator(
      [](std::string& text) {
        return text.empty() ? std::string("needs a file name") : std::string();
      },
      "");
}
