// The stopping rules on their own: each ends a replication at its bound, exactly there.
#include <gtest/gtest.h>

#include "search/search_context.h"
#include "search/search_state.h"
#include "search/stopping.h"

namespace {

// The four values differ from each other, so a rule filled from the wrong field would be noticed.
TEST(StoppingRules, ComeFromTheSettings) {
  SearchSettings settings;
  settings.iterations = 7;
  settings.rejections = 3;
  settings.timeLimitSeconds = 1.5;
  settings.replications = 2;
  const StoppingRules rules = stoppingRules(settings);
  EXPECT_EQ(rules.iterations, 7);
  EXPECT_EQ(rules.rejections, 3);
  EXPECT_EQ(rules.timeLimitSeconds, 1.5);

  // Default settings must lead to the shared constants, which ties the two sources of defaults
  // together.
  const StoppingRules defaults = stoppingRules(SearchSettings{});
  EXPECT_EQ(defaults.iterations, kMaxIterations);
  EXPECT_EQ(defaults.rejections, kStagnationLimit);
  EXPECT_EQ(defaults.timeLimitSeconds, kTimeLimitSeconds);
}

// One state of a replication and the answer expected from each of the three rules. Elapsed time is
// handed to its rule directly and is not part of ReplicationState.
struct StopCase {
  const char* name;
  int iteration;
  int stagnationCount;
  double elapsedSeconds;
  bool rejections;
  bool time;
  bool iterations;
};

// Rejections and iterations stop when the count equals the bound, but time stops only beyond it:
// 20 rejections end a replication, exactly 600.0 seconds do not. Changing a default means changing
// these cases.
TEST(StoppingRules, EachRuleEndsAtItsBound) {
  // The defaults: 100 iterations, 20 rejections in a row, 600 seconds.
  const StopCase cases[] = {
      {"a fresh replication goes on", 0, 0, 0.0, false, false, false},
      {"nineteen rejections in a row go on", 40, 19, 10.0, false, false, false},
      {"the twentieth rejection in a row ends it", 40, 20, 10.0, true, false, false},
      {"exactly the time limit is within it", 40, 0, 600.0, false, false, false},
      {"past the time limit ends it", 40, 0, 600.001, false, true, false},
      {"the 99th iteration goes on", 99, 0, 10.0, false, false, false},
      {"the 100th iteration ends it", 100, 0, 10.0, false, false, true},
  };
  const StoppingRules rules = stoppingRules(SearchSettings{});
  // All three rules are asked in each case, so a rule that reacts to another rule's value fails.
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReplicationState state;
    state.iteration = c.iteration;
    state.stagnationCount = c.stagnationCount;
    EXPECT_EQ(rules.rejectionsReached(state), c.rejections);
    EXPECT_EQ(rules.timeExceeded(c.elapsedSeconds), c.time);
    EXPECT_EQ(rules.iterationsReached(state), c.iterations);
  }
}

}  // namespace
