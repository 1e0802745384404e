#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "data/instance.h"
#include "plan/plan.h"
#include "random/random.h"
#include "search/scripted_draws.h"
#include "search/scripted_evaluation.h"
#include "search/search_context.h"
#include "support/captured_output.h"
#include "support/collected_console.h"

// Independent form of a reinsertion: take the entry at `from` out, insert it at index `to` of
// the remaining five.
inline PlanRow movedTo(const PlanRow& row, int from, int to) {
  PlanRow result = row;
  const int machine = result[from];
  result.erase(result.begin() + from);
  result.insert(result.begin() + to, machine);
  return result;
}

// A plan whose three rows differ from one another.
inline LayoutPlan mixedPlan() {
  return LayoutPlan{{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 0, 5, 1, 3, 4}};
}

// Every move test works on a search context of its own: an instance of the classic sizes, a
// fresh scripted evaluation and the generator (seeded 1), whose draws a test may script.
class MoveTest : public ::testing::Test {
 protected:
  // The console text of one call of `move` on mixedPlan() with the given draws, where every
  // evaluation prints "E" and costs 10.
  template <typename Move>
  std::string consoleOfCall(Move move, const std::vector<int>& draws) {
    evaluation_.reset([this](const LayoutPlan&) {
      console_.write("E\n");
      return 10;
    });
    draws_.install(random_, draws);
    console_.clear();
    LayoutPlan plan = mixedPlan();
    move(context_, plan);
    return console_.take();
  }

  Instance instance_ = makeDesignInstance();
  ScriptedEvaluation evaluation_{instance_};
  RandomGenerator random_;
  CollectedConsole console_;
  SearchContext context_{instance_, evaluation_, random_, console_};
  ScriptedDraws draws_;
};

// Costs for an insertion move: the plan it receives costs `entryCost`; in trial t the
// candidate numbered winners[t] (0..4, in ascending `to`) costs one less than the current plan
// and every other candidate exactly as much as the current plan, so trials not listed fail.
inline CostFunction trialScript(std::map<int, int> winners, int entryCost = 1000) {
  auto calls = std::make_shared<int>(0);
  return [winners, entryCost, calls](const LayoutPlan&) {
    const int call = (*calls)++;
    if (call == 0) return entryCost;
    const int trial = (call - 1) / 5;
    const int candidate = (call - 1) % 5;
    int current = entryCost;
    for (const auto& [winnerTrial, winnerCandidate] : winners)
      if (winnerTrial < trial) --current;
    const auto winner = winners.find(trial);
    if (winner != winners.end() && winner->second == candidate) return current - 1;
    return current;
  };
}

// A deterministic cost with many distinct values and some ties.
inline int hashedCost(const LayoutPlan& plan) {
  const int machines = planMachines(plan);
  long long sum = 0;
  for (int s = 0; s < planPeriods(plan); ++s)
    for (int u = 0; u < machines; ++u) sum += (s * machines + u + 1) * (plan[s][u] + 3) * 7919LL;
  return static_cast<int>(sum % 211);
}

// What one trial of an insertion move did, read back from the five candidates it evaluated.
struct TrialSeen {
  std::set<int> periods;  // rows that the candidates change
  int from = -1;          // -1 when the candidates are not the five reinsertions of one position
  bool operator==(const TrialSeen& other) const {
    return periods == other.periods && from == other.from;
  }
};

inline std::ostream& operator<<(std::ostream& out, const TrialSeen& trial) {
  out << "{periods";
  for (int p : trial.periods) out << ' ' << p;
  return out << ", from " << trial.from << '}';
}

// Replays an insertion move's record (the plan received first, then five candidates per
// trial): finds each trial's rows and `from` against the plan current at that trial, and
// follows the accepted trials (a candidate strictly cheaper than the current plan, the first
// of equals).
inline std::vector<TrialSeen> trialsSeen(const std::vector<LayoutPlan>& plans,
                                         const std::vector<int>& costs) {
  std::vector<TrialSeen> trials;
  if (plans.empty()) return trials;
  LayoutPlan current = plans[0];
  int currentCost = costs[0];
  for (std::size_t first = 1; first + 5 <= plans.size(); first += 5) {
    TrialSeen seen;
    for (int s = 0; s < kDesignPeriods; ++s)
      if (plans[first][s] != current[s]) seen.periods.insert(s);
    for (int from = 0; from < kDesignMachines && seen.from < 0; ++from) {
      bool matches = true;
      std::size_t index = first;
      for (int to = 0; to < kDesignMachines; ++to) {
        if (to == from) continue;
        LayoutPlan expected = current;
        for (int s : seen.periods) expected[s] = movedTo(current[s], from, to);
        matches = matches && plans[index] == expected;
        ++index;
      }
      if (matches) seen.from = from;
    }
    trials.push_back(seen);
    std::size_t best = first;
    for (std::size_t i = first; i < first + 5; ++i)
      if (costs[i] < costs[best]) best = i;
    if (costs[best] < currentCost) {
      current = plans[best];
      currentCost = costs[best];
    }
  }
  return trials;
}

inline std::vector<int> fromsOf(const std::vector<TrialSeen>& trials) {
  std::vector<int> froms;
  for (const TrialSeen& trial : trials) froms.push_back(trial.from);
  return froms;
}
