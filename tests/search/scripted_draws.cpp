/*
 * Feeds a generator from a list fixed by the test: install restarts all counters and hooks next in
 * as the source, which then walks position_ through the list.
 */
#include "search/scripted_draws.h"

#include <gtest/gtest.h>

#include <utility>

void ScriptedDraws::install(RandomGenerator& random, std::vector<int> draws) {
  draws_ = std::move(draws);
  position_ = 0;
  drawsPastTheEnd_ = 0;
  random.setSource([this] { return next(); });
}

int ScriptedDraws::next() {
  if (position_ >= draws_.size()) {
    if (drawsPastTheEnd_ == 0)
      ADD_FAILURE() << "more random draws taken than the " << draws_.size() << " scripted";
    // Counting up keeps every redraw loop finite.
    return drawsPastTheEnd_++ % (kRandomMax + 1);
  }
  return draws_[position_++];
}
