/*
 * Turns the words of a PLAN argument into a layout plan. The words are first cut into tokens, so
 * one quoted string and separate arguments read alike; then the count is checked, and last each
 * token. The plan is untouched when the count is wrong, but may be partly filled when a number is
 * refused.
 */
#include <cctype>
#include <string>

#include "app/plan_arguments.h"

bool parsePlanArguments(const std::vector<std::string>& words, const Instance& instance,
                        LayoutPlan& plan, std::string& error) {
  const int machines = instance.machines;
  const int periods = instance.periods;
  std::vector<std::string> numbers;
  for (const std::string& word : words) {
    std::string current;
    for (char c : word) {
      if (c == ' ' || c == '\t' || c == '/' || c == ',') {
        if (!current.empty()) numbers.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    if (!current.empty()) numbers.push_back(current);
  }
  const size_t needed = static_cast<size_t>(periods) * static_cast<size_t>(machines);
  if (numbers.size() != needed) {
    error = "PLAN needs " + std::to_string(needed) + " machine numbers, got " +
            std::to_string(numbers.size());
    if (machines != kDesignMachines || periods != kDesignPeriods)
      error += " (" + std::to_string(periods) + (periods == 1 ? " period of " : " periods of ") +
               std::to_string(machines) + " machines)";
    return false;
  }
  plan = zeroPlan(machines, periods);
  for (size_t n = 0; n < numbers.size(); ++n) {
    const std::string& token = numbers[n];
    // Plain decimal digits without leading zeros, as the listing writes them.
    bool valid = !token.empty() && token.size() <= 2 && (token.size() == 1 || token[0] != '0');
    for (char c : token) valid = valid && c >= '0' && c <= '9';
    // At most two digits reach stoi, so it cannot throw or overflow; -1 marks a malformed token,
    // which the range check then refuses.
    const int machine = valid ? std::stoi(token) : -1;
    if (machine < 0 || machine >= machines) {
      error = "PLAN number " + std::to_string(n + 1) + " is '" + token +
              "': machine numbers are 0 to " + std::to_string(machines - 1);
      return false;
    }
    // Filled period by period: with 6 machines, n = 8 sets position 2 of period 1.
    plan[n / static_cast<size_t>(machines)][n % static_cast<size_t>(machines)] = machine;
  }
  return true;
}
