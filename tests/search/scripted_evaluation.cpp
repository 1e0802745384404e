#include "search/scripted_evaluation.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <utility>

#include "data/constants.h"
#include "plan/random.h"

int evaluationCount = 0;
int milpSolveCount = 0;
double milpSeconds = 0.0;
int bestEverCost = kMaxCost;
LayoutPlan bestEverPlan = zeroPlan();
bool modelFileFailed = false;

namespace {
CostFunction scriptedCost;
int failingEvaluation = 0;  // the call that finds no model file; 0 for none
int callsAfterFailure = 0;
std::vector<LayoutPlan> planRecord;
std::vector<int> costRecord;
std::vector<AnnouncedGroup> groupRecord;
int aheadJobs = 0;

std::vector<int> drawScript;
std::size_t drawPosition = 0;
int drawsPastTheEnd = 0;

int nextScriptedDraw() {
  if (drawPosition >= drawScript.size()) {
    if (drawsPastTheEnd == 0)
      ADD_FAILURE() << "more random draws taken than the " << drawScript.size() << " scripted";
    // Counting up keeps every redraw loop finite.
    return drawsPastTheEnd++ % (kRandomMax + 1);
  }
  return drawScript[drawPosition++];
}
}  // namespace

int evaluatePlan(LayoutPlan plan) {
  if (modelFileFailed) {
    ++callsAfterFailure;
    return kMaxCost;
  }
  ++evaluationCount;
  if (static_cast<int>(planRecord.size()) + 1 == failingEvaluation) {
    planRecord.push_back(plan);
    costRecord.push_back(kMaxCost);
    modelFileFailed = true;
    return kMaxCost;
  }
  const int cost = scriptedCost ? scriptedCost(plan) : 0;
  planRecord.push_back(plan);
  costRecord.push_back(cost);
  if (cost < bestEverCost) {
    bestEverCost = cost;
    bestEverPlan = plan;
  }
  ++milpSolveCount;
  return cost;
}

void beginSolvingAhead(int jobs, int) { aheadJobs = jobs; }
void endSolvingAhead() { aheadJobs = 0; }

void solvePlansAhead(const std::vector<LayoutPlan>& plans, const std::vector<LayoutPlan>& spare) {
  if (modelFileFailed) return;
  groupRecord.push_back(AnnouncedGroup{planRecord.size(), plans, spare});
}

void resetScriptedEvaluation(CostFunction cost) {
  evaluationCount = 0;
  milpSolveCount = 0;
  milpSeconds = 0.0;
  bestEverCost = kMaxCost;
  bestEverPlan = zeroPlan();
  modelFileFailed = false;
  failingEvaluation = 0;
  callsAfterFailure = 0;
  planRecord.clear();
  costRecord.clear();
  groupRecord.clear();
  scriptedCost = std::move(cost);
}

void failModelFileAt(int evaluation) { failingEvaluation = evaluation; }

int callsAfterModelFileFailed() { return callsAfterFailure; }

void setScriptedCost(CostFunction cost) { scriptedCost = std::move(cost); }

const std::vector<LayoutPlan>& evaluatedPlans() { return planRecord; }
const std::vector<int>& evaluatedCosts() { return costRecord; }
const std::vector<AnnouncedGroup>& announcedGroups() { return groupRecord; }
int solvingAheadJobs() { return aheadJobs; }

CostFunction costSequence(std::vector<int> costs, int afterwards) {
  auto next = std::make_shared<std::size_t>(0);
  return [costs = std::move(costs), afterwards, next](const LayoutPlan&) {
    if (*next >= costs.size()) return afterwards;
    return costs[(*next)++];
  };
}

void setScriptedDraws(std::vector<int> draws) {
  drawScript = std::move(draws);
  drawPosition = 0;
  drawsPastTheEnd = 0;
  setRandomSource(nextScriptedDraw);
}

void clearScriptedDraws() {
  setRandomSource(nullptr);
  drawScript.clear();
  drawPosition = 0;
}

int scriptedDrawsLeft() { return static_cast<int>(drawScript.size() - drawPosition); }
