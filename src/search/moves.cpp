#include "search/moves.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "data/constants.h"
#include "eval/evaluate.h"
#include "io/io.h"
#include "plan/random.h"

namespace {

// A trial that brings no improvement is a failure; the call ends at its sixth, however many
// trials were accepted in between.
constexpr int kFailuresPerCall = 6;

// Draws `count` (1..3) distinct periods with `draw`, the generator or a preview of it.
template <typename Draw>
std::vector<int> drawPeriodsWith(int count, Draw draw) {
  const auto drawPeriod = [&draw] { return draw() % kPeriods; };
  std::vector<int> periods;
  if (count <= 0) return periods;
  if (count == 1) {
    periods.push_back(drawPeriod());
    return periods;
  }
  if (count == 2) {
    // An equal pair is thrown away whole: both periods are drawn again, first one first.
    int first = 0;
    int second = 0;
    do {
      first = drawPeriod();
      second = drawPeriod();
    } while (first == second);
    periods.push_back(first);
    periods.push_back(second);
    return periods;
  }
  // Three periods: each later draw is repeated while it hits a period already taken.
  int marks[kPeriods] = {0, 1, 2};
  for (int taken = 0; taken < kPeriods; ++taken) {
    int period = drawPeriod();
    while (marks[period] == kMaxCost) period = drawPeriod();
    marks[period] = kMaxCost;
    periods.push_back(period);
  }
  return periods;
}

int drawPeriod() { return nextRandom() % kPeriods; }

// The five reinsertions of position `from` in the selected rows of `plan`, by target position.
std::vector<LayoutPlan> reinsertionCandidates(const LayoutPlan& plan,
                                              const std::vector<int>& periods, int from) {
  std::vector<LayoutPlan> candidates;
  candidates.reserve(kMachines - 1);
  for (int to = 0; to < kMachines; ++to) {
    if (to == from) continue;
    LayoutPlan candidate = plan;
    for (int period : periods) candidate[period] = reinsertMachine(plan[period], from, to);
    candidates.push_back(candidate);
  }
  return candidates;
}

// The candidates of the trials a random insertion move makes after the one it is at, should
// none of them improve: the plan stays as it is, and each trial draws its periods and position
// as the generator is going to give them. Empty when the generator cannot be looked at ahead.
std::vector<LayoutPlan> randomFailPath(const LayoutPlan& plan, int periodCount, int trials) {
  std::vector<LayoutPlan> spare;
  std::optional<uint32_t> preview = previewRandom();
  if (!preview) return spare;
  const auto draw = [&preview] { return nextRandomFrom(*preview); };
  for (int trial = 0; trial < trials; ++trial) {
    const std::vector<int> periods = drawPeriodsWith(periodCount, draw);
    const int from = draw() % kMachines;
    for (LayoutPlan& candidate : reinsertionCandidates(plan, periods, from))
      spare.push_back(std::move(candidate));
  }
  return spare;
}

// Takes a trial's best plan when it is strictly cheaper than the current one; otherwise counts
// a failure. Returns true while the call goes on.
bool acceptTrial(int trialBestCost, const LayoutPlan& trialBestPlan, LayoutPlan& plan,
                 int& currentCost, int& failures) {
  // A trial cheaper than the current plan always wrote trialBestPlan itself.
  if (trialBestCost < currentCost) {
    currentCost = trialBestCost;
    plan = trialBestPlan;
  } else {
    ++failures;
  }
  return failures < kFailuresPerCall;
}

// The trials of re-sequencing stage `stage` from `plan` as the stage finds it, by trial
// position: in every selected row, locations 0 to stage - 1 of the plan, the stage's new machine
// (from the entry copy: the plan holds 0 there by then) at the stage's location, exchanged with
// the machine at the trial position; locations after the stage hold 0. Unselected rows are the
// entry rows.
std::vector<LayoutPlan> stageTrialsOf(const LayoutPlan& plan, const LayoutPlan& entryPlan,
                                      const std::vector<int>& selectedPeriods, int stage) {
  std::vector<LayoutPlan> trials;
  trials.reserve(static_cast<size_t>(stage));
  for (int trial = 0; trial < stage; ++trial) {
    LayoutPlan candidatePlan = entryPlan;
    for (int period : selectedPeriods) {
      PlanRow work{};
      for (int u = 0; u < stage; ++u) work[u] = plan[period][u];
      work[stage] = entryPlan[period][stage];
      std::swap(work[stage], work[trial]);
      candidatePlan[period] = work;
    }
    trials.push_back(candidatePlan);
  }
  return trials;
}

}  // namespace

PlanRow reinsertMachine(const PlanRow& row, int from, int to) {
  PlanRow target{};
  target[to] = row[from];
  // The other five keep their order and step over the slot taken at `to`.
  int k = 0;
  for (int l = 0; l < kMachines; ++l) {
    if (l == from) continue;
    if (k == to) {
      target[k + 1] = row[l];
      k += 2;
    } else {
      target[k] = row[l];
      k += 1;
    }
  }
  return target;
}

std::vector<int> drawPeriods(int count) { return drawPeriodsWith(count, nextRandom); }

int bestReinsertion(const LayoutPlan& plan, const std::vector<int>& periods, int from,
                    LayoutPlan& trialBestPlan, const std::vector<LayoutPlan>& spare) {
  const std::vector<LayoutPlan> candidates = reinsertionCandidates(plan, periods, from);
  // The five candidates are known before the first is costed: their models are solved at once.
  solvePlansAhead(candidates, spare);
  int trialBestCost = kMaxCost;
  for (const LayoutPlan& candidate : candidates) {
    const int cost = evaluatePlan(candidate);
    if (modelFileFailed) return kMaxCost;
    // Strictly lower only: among equal costs the lowest `to` stays.
    if (cost < trialBestCost) {
      trialBestCost = cost;
      trialBestPlan = candidate;
    }
  }
  return trialBestCost;
}

int randomInsertionMove(LayoutPlan& plan) {
  solvePlansAhead({plan});
  int currentCost = evaluatePlan(plan);
  if (modelFileFailed) return kMaxCost;
  const int periodCount = nextRandom() % kPeriods + 1;
  if (consoleShowsDetail()) std::printf("num_of_sel_period= %d\n", periodCount);

  LayoutPlan trialBestPlan = zeroPlan();
  int failures = 0;
  bool goOn = true;
  while (goOn) {
    // Periods first, then the position: the order of draws fixes the search for a seed.
    const std::vector<int> periods = drawPeriods(periodCount);
    const int from = nextRandom() % kMachines;
    const int trialBestCost =
        bestReinsertion(plan, periods, from, trialBestPlan,
                        randomFailPath(plan, periodCount, kFailuresPerCall - failures - 1));
    if (modelFileFailed) return kMaxCost;
    goOn = acceptTrial(trialBestCost, trialBestPlan, plan, currentCost, failures);
  }
  return currentCost;
}

int sweepInsertionMove(LayoutPlan& plan) {
  solvePlansAhead({plan});
  int currentCost = evaluatePlan(plan);
  if (modelFileFailed) return kMaxCost;
  const int periodCount = nextRandom() % kPeriods + 1;
  if (consoleShowsDetail()) std::printf("num_sel_period= %d\n", periodCount);

  const std::vector<int> periods = drawPeriods(periodCount);
  const int referencePeriod = periodCount == 1 ? periods[0] : drawPeriod();
  const PlanRow machineOrder = plan[referencePeriod];

  LayoutPlan trialBestPlan = zeroPlan();
  int sweepIndex = 0;
  int failures = 0;
  bool goOn = true;
  while (goOn) {
    // The sweep follows machines, not positions. Accepted trials only reorder the reference
    // row, so the machine taken from the order is always found in it.
    const PlanRow& referenceRow = plan[referencePeriod];
    const int machine = machineOrder[sweepIndex];
    const int from = static_cast<int>(
        std::find(referenceRow.begin(), referenceRow.end(), machine) - referenceRow.begin());
    sweepIndex = (sweepIndex + 1) % kMachines;

    // Should none of the later trials improve, the reference row stays and they take the next
    // machines of the order from where they stand now.
    std::vector<LayoutPlan> spare;
    for (int later = 0; later < kFailuresPerCall - failures - 1; ++later) {
      const int laterMachine = machineOrder[(sweepIndex + later) % kMachines];
      const int laterFrom = static_cast<int>(
          std::find(referenceRow.begin(), referenceRow.end(), laterMachine) -
          referenceRow.begin());
      for (LayoutPlan& candidate : reinsertionCandidates(plan, periods, laterFrom))
        spare.push_back(std::move(candidate));
    }
    const int trialBestCost = bestReinsertion(plan, periods, from, trialBestPlan, spare);
    if (modelFileFailed) return kMaxCost;
    goOn = acceptTrial(trialBestCost, trialBestPlan, plan, currentCost, failures);
  }
  return currentCost;
}

int resequenceRows(LayoutPlan& plan) {
  const int periodCount = nextRandom() % kPeriods + 1;
  if (consoleShowsDetail()) std::printf("nbr_sel_period= %d\n", periodCount);
  const std::vector<int> selectedPeriods = drawPeriods(periodCount);

  const LayoutPlan entryPlan = plan;
  LayoutPlan stageBestPlan = zeroPlan();
  for (int stage = 1; stage < kMachines; ++stage) {
    // The plan changes only after the stage: all its trials are known before the first is
    // costed, and their models are solved at once. Stage 1 has a single trial, which becomes
    // the plan: the trials of stage 2 are known then too and are solved with it.
    // Whichever trial wins, the next stage's trials start from it: those of every possible
    // winner are solved ahead as spare work.
    const std::vector<LayoutPlan> stageTrials =
        stageTrialsOf(plan, entryPlan, selectedPeriods, stage);
    std::vector<LayoutPlan> announced = stageTrials;
    if (stage == 1)
      for (const LayoutPlan& next : stageTrialsOf(stageTrials[0], entryPlan, selectedPeriods, 2))
        announced.push_back(next);
    const int nextStage = stage == 1 ? 2 : stage;
    std::vector<LayoutPlan> spare;
    if (nextStage + 1 < kMachines)
      for (size_t k = announced.size() - static_cast<size_t>(nextStage); k < announced.size(); ++k)
        for (LayoutPlan& next :
             stageTrialsOf(announced[k], entryPlan, selectedPeriods, nextStage + 1))
          spare.push_back(std::move(next));
    solvePlansAhead(announced, spare);

    int stageBestCost = kMaxCost;
    for (int trial = 0; trial < stage; ++trial) {
      const int cost = evaluatePlan(stageTrials[trial]);
      if (modelFileFailed) return kMaxCost;
      // Ties go to the earliest trial. The first trial is the stage's best to begin with, so
      // a stage in which every trial costs kMaxCost still hands on a reordering of its rows.
      if (trial == 0 || cost < stageBestCost) {
        stageBestCost = cost;
        stageBestPlan = stageTrials[trial];
      }
    }
    // The stage's winner replaces the plan even when it costs more than the plan did.
    plan = stageBestPlan;
  }
  solvePlansAhead({plan});
  return evaluatePlan(plan);
}
