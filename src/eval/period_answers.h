#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "plan/plan.h"

// The period costs an evaluation has found, by period and row. A period model's text depends
// only on the instance, the period and the plan's row in that period, so its cost is known by
// that key before any text is built: an evaluation whose periods are all known writes no model.
// Only costs of models that gave an objective value are kept; a model without one is solved
// again, with its messages, every time it is evaluated. Apart from the costs, the lower bounds
// that solves stopped at a cutoff proved: a bound is never taken for a cost.
class PeriodAnswers {
 public:
  // The key of the period-`period` model of a plan whose row in that period is `row`.
  static std::string key(const PlanRow& row, int period);

  // The cost kept for the key, or nullptr.
  const int* find(const std::string& key) const {
    const auto found = costs_.find(key);
    return found == costs_.end() ? nullptr : &found->second;
  }
  void store(const std::string& key, int cost) { costs_[key] = cost; }
  size_t size() const { return costs_.size(); }

  // The largest lower bound proven for the key's model, or nullptr.
  const int64_t* findBound(const std::string& key) const {
    const auto found = bounds_.find(key);
    return found == bounds_.end() ? nullptr : &found->second;
  }
  // Keeps `bound` for the key when it is larger than the one kept.
  void storeBound(const std::string& key, int64_t bound) {
    const auto kept = bounds_.emplace(key, bound);
    if (!kept.second && kept.first->second < bound) kept.first->second = bound;
  }

 private:
  std::unordered_map<std::string, int> costs_;
  std::unordered_map<std::string, int64_t> bounds_;
};
