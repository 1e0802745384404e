#pragma once

#include <functional>
#include <vector>

#include "eval/evaluate.h"
#include "plan/plan.h"

// A stand-in for the plan evaluation, linked in place of the real one: evaluatePlan asks a
// test-set cost function, keeps the counters and the best-ever plan as the real one does,
// and records every plan it is given, and solvePlansAhead every group announced. No model is
// written, nothing is solved or logged.

using CostFunction = std::function<int(const LayoutPlan&)>;

// Clears the record, sets the counters to 0, bestEverCost to kMaxCost, bestEverPlan to the
// zero plan and modelFileFailed to false with no call set to fail, and installs `cost` (every
// plan costs 0 when it is empty).
void resetScriptedEvaluation(CostFunction cost = {});

// Makes call `evaluation` (from 1, counted since the last reset) find no model file, as the real
// evaluation does: it sets modelFileFailed and returns kMaxCost; every later call returns
// kMaxCost at once, unrecorded.
void failModelFileAt(int evaluation);

// Calls of evaluatePlan made after modelFileFailed was set.
int callsAfterModelFileFailed();

// Replaces the cost function; the record and the counters stay.
void setScriptedCost(CostFunction cost);

// The plans handed to evaluatePlan since the last reset, in call order, and their costs.
const std::vector<LayoutPlan>& evaluatedPlans();
const std::vector<int>& evaluatedCosts();

// A group of plans announced to solvePlansAhead (before modelFileFailed was set), with the
// number of evaluations recorded before it.
struct AnnouncedGroup {
  size_t evaluationsBefore;
  std::vector<LayoutPlan> plans;
  std::vector<LayoutPlan> spare;
};
// The groups announced since the last reset, in order.
const std::vector<AnnouncedGroup>& announcedGroups();
// The jobs of the last beginSolvingAhead while it lasts (until endSolvingAhead); 0 otherwise.
int solvingAheadJobs();

// A cost function that returns `costs` one after the other, then `afterwards` for ever.
CostFunction costSequence(std::vector<int> costs, int afterwards);

// While set, nextRandom returns `draws` one after the other; a draw past the end fails the
// running test and returns 0, 1, 2, ... so that no redraw loop runs for ever. Undo with clearScriptedDraws.
void setScriptedDraws(std::vector<int> draws);
void clearScriptedDraws();
// Number of scripted draws not yet taken.
int scriptedDrawsLeft();
