#pragma once

#include <cstddef>
#include <vector>

#include "random/random.h"

// Draws that a test scripts for a generator, handed in as its source (RandomGenerator::setSource).
class ScriptedDraws {
 public:
  ScriptedDraws() = default;
  // The generator's source refers to this object.
  ScriptedDraws(const ScriptedDraws&) = delete;
  ScriptedDraws& operator=(const ScriptedDraws&) = delete;

  // From now on `random` returns `draws` one after the other; a draw past the end fails the
  // running test and returns 0, 1, 2, ... so that no redraw loop runs for ever. Undo with
  // random.setSource(nullptr); this object must outlive the source.
  void install(RandomGenerator& random, std::vector<int> draws);

  // Number of scripted draws not yet taken.
  int left() const { return static_cast<int>(draws_.size() - position_); }

 private:
  int next();

  std::vector<int> draws_;
  size_t position_ = 0;
  int drawsPastTheEnd_ = 0;
};
