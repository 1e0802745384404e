#pragma once

// The moves of the search: each changes a plan in place into a neighbour, drawing from the
// context's generator and costing plans through its evaluation, and returns the neighbour's
// cost. A search picks the ones it makes (great_deluge.h).

#include <functional>
#include <vector>

#include "data/constants.h"
#include "plan/plan.h"
#include "search/search_context.h"

// A move: changes `plan` in place into a neighbour and returns its cost.
using SearchMove = std::function<int(SearchContext& context, LayoutPlan& plan)>;

// The most trials after the one in hand whose candidates an insertion move announces as spare
// work. Announcing every trial left made a move cost time quadratic in --move-failures (3000:
// 4.3 s for one iteration of the bundled example, before a single model was solved ahead);
// more than this many trials ahead keep no worker busier than these do.
constexpr int kMostSpareTrials = 15;

// The trials after the one in hand that a move announces, with `left` failures to go.
inline int spareTrials(int left) { return left < kMostSpareTrials ? left : kMostSpareTrials; }

// The most plans a move announces at once (solvePlansAhead), spare ones included: the N - 1
// candidates of a trial with those of the trials after it that may follow.
inline int largestPlanGroup(const SearchContext& context) {
  return (context.instance.machines - 1) * (1 + spareTrials(context.settings.moveFailures - 1));
}

// Draws `count` (1..T) distinct periods of the instance's T from the generator, in the order
// drawn.
std::vector<int> drawPeriods(SearchContext& context, int count);

// The operations below announce every group of plans that they are about to evaluate
// (solvePlansAhead), the plan they start or end with included, before its first evaluation.
// They return kMaxCost at once, evaluating and printing nothing more, as soon as an evaluation
// could not write its model file or its time log (state.stopped()).

// Costs the N - 1 reinsertions of position `from` in the selected rows of `plan`; returns the
// lowest cost (kMaxCost when none is lower) and leaves its candidate in `trialBestPlan`.
// `spare`: plans that the caller may cost next, announced with the candidates as spare work.
// `useless`: a cost from which on the caller takes no candidate; with lazy evaluation such a
// candidate may be given a bound at or above it instead of its cost, so the cost returned is
// exact only below `useless`.
int bestReinsertion(SearchContext& context, const LayoutPlan& plan, const std::vector<int>& periods,
                    int from, LayoutPlan& trialBestPlan, const std::vector<LayoutPlan>& spare = {},
                    int useless = kMaxCost);

// Whether the moves of either search evaluate candidates lazily (SearchSettings::lazy) on the
// context's data: only where the period solves take long enough that cutting them off pays
// (from kLazyMovesLeastSize machines x products on, where products may have several machines).
bool lazyMoves(const SearchContext& context);

// Local search with random positions; changes `plan` in place and returns its cost.
int randomInsertionMove(SearchContext& context, LayoutPlan& plan);

// Local search that sweeps the machines of a reference row; changes `plan` in place and
// returns its cost.
int sweepInsertionMove(SearchContext& context, LayoutPlan& plan);

// Rebuilds one or more rows position by position; changes `plan` in place and returns its cost.
int resequenceRows(SearchContext& context, LayoutPlan& plan);
