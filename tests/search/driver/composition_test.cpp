// The driver with parts of a test's own, not the great deluge's: it makes the neighbours the
// step gives, takes the decisions of the acceptance rule it is handed, ends where the stopping
// rules it is handed say, and writes the same records as for the deluge.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/constants.h"
#include "data/instance.h"
#include "formats/result_formats.h"
#include "plan/plan.h"
#include "random/random.h"
#include "search/acceptance.h"
#include "search/driver.h"
#include "search/scripted_evaluation.h"
#include "search/search_context.h"
#include "search/search_state.h"
#include "search/stopping.h"
#include "support/captured_output.h"
#include "support/collected_console.h"
#include "support/test_files.h"

namespace {

// A rule that takes every neighbour whose cost is even, shows a level of 100 times the
// iterations it has been told of, and keeps count of its calls.
class EvenCostRule : public AcceptanceRule {
 public:
  void start(int initialCost) override { startedWith = initialCost; }
  bool accepts(int cost, const ReplicationState&) override { return cost % 2 == 0; }
  void endIteration() override { ++iterationsEnded; }
  int level() const override { return 100 * iterationsEnded; }
  int startedWith = 0;
  int iterationsEnded = 0;
};

// The trace lines after the header, as they were written.
std::vector<std::string> traceLines() {
  std::vector<std::string> lines;
  std::istringstream text(readFile(kSearchTraceFileName));
  std::string line;
  while (std::getline(text, line)) lines.push_back(line);
  return lines;
}

class ComposedSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchWorkingFolder>("mlayout-composed");
    ASSERT_FALSE(scratch_->path().empty());
    context_.ticks = [] { return 0; };
  }
  void TearDown() override { scratch_.reset(); }

  // Replication 1 from an initial plan of 1000, each neighbour the next of `costs` (then 999
  // for ever), with `stopping`; the console in `console`.
  int runWith(const std::vector<int>& costs, StoppingRules stopping, std::string& console) {
    evaluation_.reset(costSequence({1000}, kMaxCost));
    auto next = std::make_shared<size_t>(0);
    ReplicationSearch search{
        [costs, next, this](SearchContext&, const ReplicationState&, LayoutPlan&) {
          ++neighboursMade_;
          return *next < costs.size() ? costs[(*next)++] : 999;
        },
        rule_, stopping};
    run_.trace = true;
    run_.overallBestPlan = zeroPlan(instance_.machines, instance_.periods);
    console_.clear();
    const int status = runSearchReplication(context_, run_, search);
    console = console_.take();
    return status;
  }

  Instance instance_ = makeDesignInstance();
  ScriptedEvaluation evaluation_{instance_};
  RandomGenerator random_{1u};
  CollectedConsole console_;
  SearchContext context_{instance_, evaluation_, random_, console_};
  EvenCostRule rule_;
  RunState run_;
  int neighboursMade_ = 0;
  std::unique_ptr<ScratchWorkingFolder> scratch_;
};

TEST_F(ComposedSearchTest, TheRuleItIsHandedDecidesAndItsLevelIsTraced) {
  std::string console;
  // 1001 odd: rejected; 1002 even: accepted; 900 a new best; 901 odd: rejected.
  ASSERT_EQ(runWith({1001, 1002, 900, 901}, StoppingRules{4, 50, 600.0}, console), 0);
  EXPECT_EQ(rule_.startedWith, 1000);
  EXPECT_EQ(rule_.iterationsEnded, 4);
  EXPECT_EQ(neighboursMade_, 4);
  const std::vector<std::string> expected = {
      "1\t0\t0\t1000\t1000\t1\t1000",   "1\t1\t0\t1000\t1001\t0\t1000",
      "1\t2\t100\t1002\t1002\t1\t1000", "1\t3\t200\t900\t900\t1\t900",
      "1\t4\t300\t900\t901\t0\t900",
  };
  EXPECT_EQ(traceLines(), expected);
  EXPECT_NE(console.find("Replication Cost=  900\n"), std::string::npos) << console;
  EXPECT_EQ(run_.overallBestCost, 900);
  EXPECT_TRUE(std::filesystem::exists(kReplicationFileName));
}

struct ComposedStopCase {
  const char* name;
  StoppingRules stopping;
  int neighbours;       // neighbours made before the replication ended
  int iterationsEnded;  // iterations the rule was told of
};

TEST_F(ComposedSearchTest, TheStoppingRulesItIsHandedEndTheReplication) {
  // Every neighbour costs 999, odd: never accepted after the first, a new best.
  const ComposedStopCase cases[] = {
      {"three iterations", StoppingRules{3, 50, 600.0}, 3, 3},
      {"two rejections in a row, the first neighbour a new best", StoppingRules{100, 2, 600.0}, 3,
       2},
      {"a time limit below 0 ends the first iteration", StoppingRules{100, 50, -1.0}, 1, 1},
  };
  for (const ComposedStopCase& c : cases) {
    SCOPED_TRACE(c.name);
    rule_ = EvenCostRule{};
    neighboursMade_ = 0;
    std::string console;
    ASSERT_EQ(runWith({}, c.stopping, console), 0);
    EXPECT_EQ(neighboursMade_, c.neighbours);
    EXPECT_EQ(rule_.iterationsEnded, c.iterationsEnded);
    EXPECT_EQ(run_.overallBestCost, 999);
  }
}

}  // namespace
