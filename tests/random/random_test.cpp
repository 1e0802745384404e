/*
 * Pins the random generator's exact output, because a seed must reproduce the same run. The tests
 * cover the known sequence, the 15-bit range, separate state per generator, looking ahead, and
 * replacing the generator by a scripted source. Each test builds its own generators, so no order
 * between tests matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "random/random.h"

namespace {

TEST(Random, SeedOneGivesTheClassicSequence) {
  // state = state * 214013 + 2531011 (mod 2^32), value = bits 16..30 of the state:
  // from state 1 the state becomes 2745024, whose bits 16..30 are 41; the values that follow
  // are those every program built on that generator prints for srand(1).
  RandomGenerator random;
  // The generator was built without a seed, so these values also show that the default start
  // equals seed 1.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(random.next(), value);
  random.seed(1);
  EXPECT_EQ(random.next(), 41) << "seeding again starts the sequence again";
}

TEST(Random, SameSeedSameSequenceAndValuesStayIn15Bits) {
  RandomGenerator random(123456789u);
  std::vector<int> first;
  for (int n = 0; n < 1000; ++n) first.push_back(random.next());
  random.seed(123456789u);
  for (int n = 0; n < 1000; ++n) {
    const int v = random.next();
    ASSERT_EQ(v, first[n]);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kRandomMax);
  }
  // Seed 0 is a state like any other (0 * a + c).
  random.seed(0);
  // From state 0 one step gives 2531011, whose bits 16..30 are 38.
  EXPECT_EQ(random.next(), static_cast<int>((2531011u >> 16) & 0x7fff));
}

TEST(Random, GeneratorsDrawIndependently) {
  RandomGenerator first(1);
  RandomGenerator second(1);
  EXPECT_EQ(first.next(), 41);
  EXPECT_EQ(first.next(), 18467);
  EXPECT_EQ(second.next(), 41) << "draws from one generator do not move another";
  EXPECT_EQ(first.drawCount(), 2);
  EXPECT_EQ(second.drawCount(), 1);
}

// The preview is a copy of the state. nextRandomFrom advances that copy, so three calls give three
// successive values while the generator's own state and draw count stay put.
TEST(Random, PreviewShowsTheComingValuesWithoutTakingThem) {
  RandomGenerator random(5);
  std::optional<uint32_t> preview = random.preview();
  ASSERT_TRUE(preview.has_value());
  std::vector<int> ahead;
  for (int n = 0; n < 3; ++n) ahead.push_back(nextRandomFrom(*preview));
  EXPECT_EQ(random.drawCount(), 0);
  for (int value : ahead) EXPECT_EQ(random.next(), value);
}

TEST(Random, ScriptedSourceReplacesTheGeneratorAndDrawsAreCounted) {
  RandomGenerator random(1);
  random.setSource([] { return 0; });
  EXPECT_FALSE(random.preview().has_value()) << "a scripted source cannot be looked at ahead";
  const long long before = random.drawCount();
  EXPECT_EQ(random.next(), 0);
  EXPECT_EQ(random.next(), 0);
  EXPECT_EQ(random.drawCount() - before, 2);
  // A null source hands drawing back to the generator. The scripted draws were counted but did not
  // move its state, so the first value of seed 1 is still to come.
  random.setSource(nullptr);
  EXPECT_EQ(random.next(), 41) << "the generator's own sequence resumes where it stood";
}

}  // namespace
