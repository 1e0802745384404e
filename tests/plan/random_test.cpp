#include <gtest/gtest.h>

#include "plan/random.h"

namespace {

TEST(Random, SeedOneGivesTheClassicSequence) {
  // state = state * 214013 + 2531011 (mod 2^32), value = bits 16..30 of the state:
  // from state 1 the state becomes 2745024, whose bits 16..30 are 41; the values that follow
  // are those every program built on that generator prints for srand(1).
  seedRandom(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(nextRandom(), value);
}

TEST(Random, SameSeedSameSequenceAndValuesStayIn15Bits) {
  seedRandom(123456789u);
  std::vector<int> first;
  for (int n = 0; n < 1000; ++n) first.push_back(nextRandom());
  seedRandom(123456789u);
  for (int n = 0; n < 1000; ++n) {
    const int v = nextRandom();
    ASSERT_EQ(v, first[n]);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kRandomMax);
  }
  // Seed 0 is a state like any other (0 * a + c).
  seedRandom(0);
  EXPECT_EQ(nextRandom(), static_cast<int>((2531011u >> 16) & 0x7fff));
}

int zero() { return 0; }

TEST(Random, ScriptedSourceReplacesTheGeneratorAndDrawsAreCounted) {
  seedRandom(1);
  setRandomSource(zero);
  const long long before = randomDrawCount();
  EXPECT_EQ(nextRandom(), 0);
  EXPECT_EQ(nextRandom(), 0);
  EXPECT_EQ(randomDrawCount() - before, 2);
  setRandomSource(nullptr);
  EXPECT_EQ(nextRandom(), 41) << "the generator's own sequence resumes where it stood";
}

}  // namespace
