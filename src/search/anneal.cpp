#include "search/anneal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "data/constants.h"
#include "search/driver.h"
#include "search/forced_assignment.h"
#include "search/moves.h"
#include "search/neighbours.h"
#include "search/stopping.h"

namespace {

// Plans of the moves that may follow a rejected one, announced to the workers as spare work.
constexpr int kAnnealLookahead = 14;
// The replication's console lines come every this many moves.
constexpr int kAnnealConsoleEvery = 1000;

// A uniform index in 0..n-1 drawn with `draw` as drawIndex draws it; 0 without a draw for n 1.
template <typename Draw>
int indexWith(Draw& draw, int n) {
  if (n <= 1) return 0;
  for (;;) {
    const int v = draw();
    if (v / n < kRandomMax / n || kRandomMax % n == n - 1) return v % n;
  }
}

template <typename Draw>
AnnealMove drawMoveWith(Draw& draw, int machines, int periods, bool insertions) {
  AnnealMove move;
  const int kind = indexWith(draw, 100);
  move.kind = kind < kAnnealRowSwapShare                           ? AnnealMove::Kind::rowSwap
              : kind < kAnnealRowSwapShare + kAnnealBlockSwapShare ? AnnealMove::Kind::blockSwap
                                                                   : AnnealMove::Kind::insertion;
  if (!insertions && move.kind == AnnealMove::Kind::insertion)
    move.kind = AnnealMove::Kind::rowSwap;
  move.first = indexWith(draw, periods);
  move.last = move.first;
  if (move.kind == AnnealMove::Kind::blockSwap) {
    move.last = indexWith(draw, periods);
    if (move.last < move.first) std::swap(move.first, move.last);
  }
  move.a = indexWith(draw, machines);
  // The second location is one of the others.
  move.b = indexWith(draw, machines - 1);
  if (move.b >= move.a) ++move.b;
  return move;
}

// Two draws for the threshold, then the move, as a step takes them.
template <typename Draw>
AnnealMove drawStepWith(Draw& draw, int machines, int periods) {
  draw();
  draw();
  return drawMoveWith(draw, machines, periods, true);
}

int clampToInt(long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// What a replication of the anneal carries from move to move.
class AnnealStep {
 public:
  // `lazy`: a neighbour is evaluated only as far as its threshold needs.
  AnnealStep(MetropolisRule& rule, const std::optional<ForcedAssignment>& forced, bool lazy)
      : rule_(rule), forced_(forced), lazy_(lazy) {}

  // The neighbour step of the driver: the schedule advanced (the first time: set from sampled
  // moves), the threshold drawn, the move drawn, applied and costed.
  int operator()(SearchContext& context, const ReplicationState& state, LayoutPlan& neighbourPlan) {
    if (!schedule_) {
      if (!startSchedule(context, state)) return kMaxCost;
    } else {
      schedule_->endMove(state.bestCost < lastBestCost_);
    }
    lastBestCost_ = state.bestCost;
    rule_.drawThreshold(context.random, state.currentCost, schedule_->temperature());
    thresholdDrawn_ = true;
    const AnnealMove move = drawAnnealMove(context.random, context.instance.machines,
                                           context.instance.periods, !forced_);
    applyAnnealMove(move, neighbourPlan);
    return cost(context, state, move, neighbourPlan, spareMoves(context, state.currentPlan));
  }

 private:
  // The cost of `plan`, `move` from the current plan of `state`: its change for a swap of a
  // forced assignment, otherwise its evaluation (announced with `spare` first).
  int cost(SearchContext& context, const ReplicationState& state, const AnnealMove& move,
           const LayoutPlan& plan, const std::vector<LayoutPlan>& spare) {
    if (forced_ && move.kind != AnnealMove::Kind::insertion) {
      const long long total = state.currentCost + forced_->swapChange(state.currentPlan, move.first,
                                                                      move.last, move.a, move.b);
      // A cost out of the range of costs is the evaluation's to give.
      if (total >= 0 && total < kMaxCost) {
        ++context.candidates.costedByChange;
        return static_cast<int>(total);
      }
    }
    ++context.candidates.costedByEvaluation;
    context.evaluation.solvePlansAhead({plan}, spare);
    // A neighbour above the threshold is rejected whatever it costs beyond it. The sampled
    // moves of the schedule's start (no threshold yet, an empty `spare` without workers too)
    // are costed in full: their changes set the temperature.
    if (lazy_ && thresholdDrawn_ && rule_.level() < kMaxCost)
      return context.evaluation.evaluatePlanBelow(plan, rule_.level() + 1);
    return context.evaluation.evaluatePlan(plan);
  }

  // With workers, the plans of the moves that follow if this one and the next are rejected,
  // drawn from a preview of the generator. None when every move is costed by its change.
  std::vector<LayoutPlan> spareMoves(const SearchContext& context, const LayoutPlan& plan) const {
    std::vector<LayoutPlan> spare;
    if (forced_) return spare;
    std::optional<uint32_t> preview = context.random.preview();
    if (!preview) return spare;
    auto draw = [&preview] { return nextRandomFrom(*preview); };
    for (int later = 0; later < kAnnealLookahead; ++later) {
      LayoutPlan next = plan;
      applyAnnealMove(drawStepWith(draw, context.instance.machines, context.instance.periods),
                      next);
      spare.push_back(std::move(next));
    }
    return spare;
  }

  // The schedule of the replication, its temperature set from moves sampled from the initial
  // plan (announced together, then costed one by one). False when an evaluation stopped the run.
  bool startSchedule(SearchContext& context, const ReplicationState& state) {
    std::vector<AnnealMove> moves;
    std::vector<LayoutPlan> plans;
    for (int n = 0; n < kAnnealSampleMoves; ++n) {
      moves.push_back(drawAnnealMove(context.random, context.instance.machines,
                                     context.instance.periods, !forced_));
      plans.push_back(state.currentPlan);
      applyAnnealMove(moves.back(), plans.back());
    }
    if (!forced_) context.evaluation.solvePlansAhead(plans, {});
    std::vector<long long> changes;
    for (size_t n = 0; n < moves.size(); ++n) {
      const int sampleCost = cost(context, state, moves[n], plans[n], {});
      if (context.evaluation.state.stopped()) return false;
      // A plan without a solution says nothing of the landscape's slopes.
      if (sampleCost != kMaxCost && state.currentCost != kMaxCost)
        changes.push_back(static_cast<long long>(sampleCost) - state.currentCost);
    }
    const double initial = initialTemperature(changes);
    const int moveCount = context.settings.iterations;
    schedule_ = std::make_unique<AnnealSchedule>(
        initial, initial / kAnnealCoolingRange, moveCount,
        std::max(1, static_cast<int>(static_cast<long long>(moveCount) * kAnnealReheatShare / 100)),
        initial * kAnnealReheatFraction);
    return true;
  }

  MetropolisRule& rule_;
  const std::optional<ForcedAssignment>& forced_;
  std::unique_ptr<AnnealSchedule> schedule_;
  int lastBestCost_ = kMaxCost;
  bool lazy_;
  bool thresholdDrawn_ = false;  // the sampled moves are behind
};

}  // namespace

void MetropolisRule::drawThreshold(RandomGenerator& random, int currentCost, double temperature) {
  const int high = random.next();
  const int low = random.next();
  const double u = (static_cast<double>(high) * (kRandomMax + 1) + low + 1) /
                   ((kRandomMax + 1.0) * (kRandomMax + 1.0));
  setThreshold(currentCost, temperature, u);
}

void MetropolisRule::setThreshold(int currentCost, double temperature, double u) {
  // -ln(u) >= 0: the threshold never falls below the current cost.
  const double rise = -temperature * std::log(u);
  const double threshold = std::floor(static_cast<double>(currentCost) + rise);
  threshold_ = threshold >= static_cast<double>(std::numeric_limits<int>::max())
                   ? std::numeric_limits<int>::max()
                   : clampToInt(static_cast<long long>(threshold));
}

AnnealSchedule::AnnealSchedule(double initial, double final, int moves, int reheatAfter,
                               double reheatTemperature)
    : final_(final),
      moves_(moves),
      reheatAfter_(reheatAfter),
      reheatTemperature_(reheatTemperature),
      startTemperature_(initial),
      temperature_(initial) {
  recompute();
}

void AnnealSchedule::endMove(bool newBest) {
  ++made_;
  sinceBest_ = newBest ? 0 : sinceBest_ + 1;
  if (sinceBest_ >= reheatAfter_ && temperature_ < reheatTemperature_ && made_ + 1 < moves_) {
    startTemperature_ = reheatTemperature_;
    startMove_ = made_;
    sinceBest_ = 0;
  }
  recompute();
}

void AnnealSchedule::recompute() {
  const int lastMove = moves_ - 1;
  if (made_ >= lastMove) {
    temperature_ = final_;
    return;
  }
  // Geometric from the stretch's start to the final temperature at the last move.
  const double share =
      static_cast<double>(made_ - startMove_) / static_cast<double>(lastMove - startMove_);
  temperature_ = startTemperature_ * std::pow(final_ / startTemperature_, share);
}

double initialTemperature(const std::vector<long long>& changes) {
  double rises = 0.0;
  int count = 0;
  for (long long change : changes)
    if (change > 0) {
      rises += static_cast<double>(change);
      ++count;
    }
  return count == 0 ? 1.0 : rises / count / std::log(2.0);
}

AnnealMove drawAnnealMove(RandomGenerator& random, int machines, int periods, bool insertions) {
  auto draw = [&random] { return random.next(); };
  return drawMoveWith(draw, machines, periods, insertions);
}

void applyAnnealMove(const AnnealMove& move, LayoutPlan& plan) {
  for (int s = move.first; s <= move.last; ++s) {
    PlanRow& row = plan[static_cast<size_t>(s)];
    if (move.kind == AnnealMove::Kind::insertion)
      row = reinsertMachine(row, move.a, move.b);
    else
      std::swap(row[static_cast<size_t>(move.a)], row[static_cast<size_t>(move.b)]);
  }
}

namespace {

int annealReplication(SearchContext& context, RunState& run,
                      const std::optional<ForcedAssignment>& forced) {
  MetropolisRule rule;
  // The trace shows every neighbour's cost: a traced run costs each in full.
  AnnealStep step(rule, forced, lazyMoves(context) && !run.trace);
  StoppingRules stopping = stoppingRules(context.settings);
  // The anneal ends a replication on its moves or its time, never on rejections.
  stopping.rejections = std::numeric_limits<int>::max();
  ReplicationSearch search{std::ref(step), rule, stopping, kAnnealConsoleEvery};
  return runSearchReplication(context, run, search);
}

}  // namespace

int runAnnealReplication(SearchContext& context, RunState& run) {
  return annealReplication(context, run, ForcedAssignment::of(context.instance));
}

int runAnneal(const RunOptions& options, SearchContext& context, RunState& run) {
  const std::optional<ForcedAssignment> forced = ForcedAssignment::of(context.instance);
  return runSearch(options, context, run, std::max(kAnnealSampleMoves, 1 + kAnnealLookahead),
                   [&forced](SearchContext& searchContext, RunState& searchRun) {
                     return annealReplication(searchContext, searchRun, forced);
                   });
}
