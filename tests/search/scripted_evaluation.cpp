/*
 * Stands in for the plan evaluation in search tests: costs come from a function, and plans, costs
 * and announced groups are recorded until the next reset. Evaluation below a cutoff goes through
 * evaluatePlan, so it leaves the same record. Once modelFileFailed is set, later calls are only
 * counted.
 */
#include "search/scripted_evaluation.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "data/constants.h"

ScriptedEvaluation::ScriptedEvaluation(const Instance& instance, CostFunction cost)
    : machines_(instance.machines), periods_(instance.periods) {
  reset(std::move(cost));
}

void ScriptedEvaluation::reset(CostFunction cost) {
  state = EvaluationState{};
  state.bestEverPlan = zeroPlan(machines_, periods_);
  cost_ = std::move(cost);
  failingEvaluation_ = 0;
  callsAfterFailure_ = 0;
  plans_.clear();
  costs_.clear();
  groups_.clear();
  aheadJobs_ = 0;
  atCutoffs_ = false;
  cutOffCalls_ = 0;
}

int ScriptedEvaluation::evaluatePlanBelow(const LayoutPlan& plan, int cutoff) {
  // Taken before evaluatePlan, which may lower bestEverCost. With cutoff 50 and best 80, a cost of
  // 60 is returned as it is, while 90 is answered with 80.
  const int bound = std::max(cutoff, state.bestEverCost);
  const int cost = evaluatePlan(plan);
  if (!atCutoffs_ || state.modelFileFailed || cost < bound) return cost;
  ++cutOffCalls_;
  return bound;
}

int ScriptedEvaluation::evaluatePlan(const LayoutPlan& plan) {
  if (state.modelFileFailed) {
    ++callsAfterFailure_;
    return kMaxCost;
  }
  ++state.evaluationCount;
  // Calls count from 1, so a failingEvaluation_ of 0 never matches.
  if (static_cast<int>(plans_.size()) + 1 == failingEvaluation_) {
    plans_.push_back(plan);
    costs_.push_back(kMaxCost);
    state.modelFileFailed = true;
    return kMaxCost;
  }
  const int cost = cost_ ? cost_(plan) : 0;
  plans_.push_back(plan);
  costs_.push_back(cost);
  if (cost < state.bestEverCost) {
    state.bestEverCost = cost;
    state.bestEverPlan = plan;
  }
  ++state.milpSolveCount;
  return cost;
}

void ScriptedEvaluation::solvePlansAhead(const std::vector<LayoutPlan>& plans,
                                         const std::vector<LayoutPlan>& spare) {
  if (state.modelFileFailed) return;
  groups_.push_back(AnnouncedGroup{plans_.size(), plans, spare});
}

void ScriptedEvaluation::beginSolvingAhead(int jobs, int) { aheadJobs_ = jobs; }

void ScriptedEvaluation::endSolvingAhead() { aheadJobs_ = 0; }

CostFunction costSequence(std::vector<int> costs, int afterwards) {
  // Copies of the returned function share this position, so the sequence goes on across them.
  auto next = std::make_shared<size_t>(0);
  return [costs = std::move(costs), afterwards, next](const LayoutPlan&) {
    if (*next >= costs.size()) return afterwards;
    return costs[(*next)++];
  };
}
