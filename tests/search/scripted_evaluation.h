#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "data/instance.h"
#include "eval/evaluation.h"
#include "plan/plan.h"

// The cost of a plan as a test scripts it.
using CostFunction = std::function<int(const LayoutPlan&)>;

// A group of plans announced to solvePlansAhead (before modelFileFailed was set), with the
// number of evaluations recorded before it.
struct AnnouncedGroup {
  size_t evaluationsBefore;
  std::vector<LayoutPlan> plans;
  std::vector<LayoutPlan> spare;
};

// The evaluation that the search tests hand in: evaluatePlan asks a test-set cost function,
// keeps the counters and the best-ever plan as the program's Evaluation does, and records every
// plan it is given, and solvePlansAhead every group announced. No model is written, nothing is
// solved, logged or printed.
class ScriptedEvaluation : public PlanEvaluator {
 public:
  // Every plan of the instance's sizes costs `cost` (0 when it is empty).
  explicit ScriptedEvaluation(const Instance& instance, CostFunction cost = {});

  // As freshly made with `cost`: the record cleared, the counters 0, bestEverCost kMaxCost,
  // bestEverPlan the zero plan, modelFileFailed false, no call set to fail and no
  // solving ahead.
  void reset(CostFunction cost = {});

  // Makes call `evaluation` (from 1, counted since the last reset) find no model file, as the
  // program's evaluation does: it sets modelFileFailed and returns kMaxCost; every later call
  // returns kMaxCost at once, unrecorded.
  void failModelFileAt(int evaluation) { failingEvaluation_ = evaluation; }

  // Calls of evaluatePlan made after modelFileFailed was set.
  int callsAfterModelFileFailed() const { return callsAfterFailure_; }

  // The plans handed to evaluatePlan since the last reset, in call order, and their costs.
  const std::vector<LayoutPlan>& evaluatedPlans() const { return plans_; }
  const std::vector<int>& evaluatedCosts() const { return costs_; }

  // The groups announced since the last reset, in order.
  const std::vector<AnnouncedGroup>& announcedGroups() const { return groups_; }

  // The jobs of the last beginSolvingAhead while it lasts (until endSolvingAhead); 0 otherwise.
  int solvingAheadJobs() const { return aheadJobs_; }

  // Evaluations below a cutoff from now on: false (as after a reset) gives every plan its cost;
  // true gives a plan that costs at least the cutoff and the best-ever cost the larger of these
  // two instead, the least that the program's evaluation may give.
  void answerAtCutoffs(bool atCutoffs) { atCutoffs_ = atCutoffs; }
  // Of the evaluations below a cutoff: those given the cutoff instead of the cost.
  int cutOffCalls() const { return cutOffCalls_; }

  int evaluatePlan(const LayoutPlan& plan) override;
  int evaluatePlanBelow(const LayoutPlan& plan, int cutoff) override;
  void solvePlansAhead(const std::vector<LayoutPlan>& plans,
                       const std::vector<LayoutPlan>& spare) override;
  void beginSolvingAhead(int jobs, int largestGroup) override;
  void endSolvingAhead() override;

 private:
  int machines_;
  int periods_;
  CostFunction cost_;
  int failingEvaluation_ = 0;  // the call that finds no model file; 0 for none
  int callsAfterFailure_ = 0;
  std::vector<LayoutPlan> plans_;
  std::vector<int> costs_;
  std::vector<AnnouncedGroup> groups_;
  int aheadJobs_ = 0;
  bool atCutoffs_ = false;
  int cutOffCalls_ = 0;
};

// A cost function that returns `costs` one after the other, then `afterwards` for ever.
CostFunction costSequence(std::vector<int> costs, int afterwards);
