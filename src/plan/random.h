#pragma once

#include <cstdint>
#include <optional>

// The program's one random generator, with the contract of the classic rand/srand pair: values
// 0 to 32767, one sequence per seed (state = state * 214013 + 2531011 mod 2^32,
// value = (state >> 16) & 0x7fff).
constexpr int kRandomMax = 32767;

// Sets the generator's state to `seed`.
void seedRandom(uint32_t seed);

// Returns the next value, 0 to 32767.
int nextRandom();

// A copy of the generator's state, to look at the values nextRandom is going to return without
// taking them: nextRandomFrom on the copy returns them in order. Empty while a test source is
// set, whose values cannot be looked at ahead.
std::optional<uint32_t> previewRandom();
int nextRandomFrom(uint32_t& state);

// Number of values drawn since program start (for tests of the draw order).
long long randomDrawCount();

// Test seam: while `source` is set, nextRandom returns its values instead; nullptr restores the
// generator.
using RandomSource = int (*)();
void setRandomSource(RandomSource source);
