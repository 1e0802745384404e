#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// The program's random generator, with the contract of the classic rand/srand pair: values
// 0 to 32767, one sequence per seed (state = state * 214013 + 2531011 mod 2^32,
// value = (state >> 16) & 0x7fff). Every random decision of a run draws from one generator, in
// program order.
constexpr int kRandomMax = 32767;

class RandomGenerator {
 public:
  explicit RandomGenerator(uint32_t seed = 1) : state_(seed) {}

  // Sets the state to `seed`.
  void seed(uint32_t seed) { state_ = seed; }

  // Returns the next value, 0 to 32767.
  int next();

  // A copy of the state, to look at the values next() is going to return without taking them:
  // nextRandomFrom on the copy returns them in order. Empty while a test source is set, whose
  // values cannot be looked at ahead.
  std::optional<uint32_t> preview() const;

  // Number of values drawn since the generator was made.
  long long drawCount() const { return drawCount_; }

  // Test seam: while `source` is set, next() returns its values instead; an empty function
  // restores the generator.
  void setSource(std::function<int()> source) { source_ = std::move(source); }

 private:
  uint32_t state_;
  long long drawCount_ = 0;
  std::function<int()> source_;
};

// Advances `state` as the generator does and returns the value it gives.
int nextRandomFrom(uint32_t& state);
