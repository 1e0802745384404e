#include <cctype>

#include "app/commands.h"

bool parsePlanArguments(const std::vector<std::string>& words, LayoutPlan& plan,
                        std::string& error) {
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
  if (numbers.size() != kPeriods * kMachines) {
    error = "PLAN needs " + std::to_string(kPeriods * kMachines) + " machine numbers, got " +
            std::to_string(numbers.size());
    return false;
  }
  for (size_t n = 0; n < numbers.size(); ++n) {
    const std::string& token = numbers[n];
    if (token.size() != 1 || token[0] < '0' || token[0] >= '0' + kMachines) {
      error = "PLAN number " + std::to_string(n + 1) + " is '" + token +
              "': machine numbers are 0 to " + std::to_string(kMachines - 1);
      return false;
    }
    plan[n / kMachines][n % kMachines] = token[0] - '0';
  }
  return true;
}
