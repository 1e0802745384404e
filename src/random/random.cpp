/*
 * Draws values by advancing the object's own state, or from a set source, which leaves that state
 * unmoved.
 */
#include "random/random.h"

int nextRandomFrom(uint32_t& from) {
  from = from * 214013u + 2531011u;
  return static_cast<int>((from >> 16) & 0x7fffu);
}

int RandomGenerator::next() {
  ++drawCount_;
  if (source_) return source_();
  return nextRandomFrom(state_);
}

std::optional<uint32_t> RandomGenerator::preview() const {
  if (source_) return std::nullopt;
  return state_;
}
