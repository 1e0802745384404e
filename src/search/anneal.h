#pragma once

// The simulated annealing: the driver (driver.h) with swaps and insertions of machines as its
// neighbours, the Metropolis rule as its acceptance rule (acceptance.h), a temperature that cools
// geometrically over the replication's moves and is raised again when the search stalls, and
// the settings' iteration and time limits as its stopping rules (stopping.h). An iteration is
// one move.

#include <vector>

#include "plan/plan.h"
#include "random/random.h"
#include "search/acceptance.h"
#include "search/run_options.h"
#include "search/search_context.h"
#include "search/search_state.h"

// Random moves from the initial plan whose cost changes set the starting temperature.
constexpr int kAnnealSampleMoves = 50;
// The share of the moves, in hundredths: a swap in one row, a swap in a block of consecutive
// rows; the rest are insertions in one row.
constexpr int kAnnealRowSwapShare = 70;
constexpr int kAnnealBlockSwapShare = 25;
// The final temperature is the starting one divided by this.
constexpr double kAnnealCoolingRange = 1000.0;
// Moves without a new replication best after which the temperature is raised again, in
// hundredths of the replication's moves, and the fraction of the starting temperature it is
// raised to.
constexpr int kAnnealReheatShare = 10;
constexpr double kAnnealReheatFraction = 0.3;

// The Metropolis rule as a threshold: before a neighbour is made, a threshold is drawn as the
// current cost minus T x ln(u) for a uniform u in (0, 1]; a neighbour that costs no more than
// the threshold is accepted. A neighbour that costs d more than the current plan is so taken
// with probability exp(-d / T), a cheaper one always.
class MetropolisRule : public AcceptanceRule {
 public:
  void start(int initialCost) override { threshold_ = initialCost; }
  bool accepts(int cost, const ReplicationState&) override { return cost <= threshold_; }
  void endIteration() override {}
  // The threshold of the neighbour being judged.
  int level() const override { return threshold_; }

  // Draws the threshold for the next neighbour from `currentCost` at `temperature`: two values
  // of `random`, which make u = (30 random bits + 1) / 2^30. The threshold stops at the largest
  // int.
  void drawThreshold(RandomGenerator& random, int currentCost, double temperature);
  // The same for a given u in (0, 1].
  void setThreshold(int currentCost, double temperature, double u);

 private:
  int threshold_ = 0;
};

// The temperature of each move of a replication of `moves` moves: from `initial` at the first
// move it falls geometrically to `final` at the last; after `reheatAfter` moves in a row
// without a new replication best it is raised to `reheatTemperature` (when it is below that)
// and falls from there to `final` at the last move again.
class AnnealSchedule {
 public:
  AnnealSchedule(double initial, double final, int moves, int reheatAfter,
                 double reheatTemperature);
  // The temperature of the move about to be made.
  double temperature() const { return temperature_; }
  // After a move; `newBest`: it found a new replication best.
  void endMove(bool newBest);
  // Moves made so far.
  int moves() const { return made_; }

 private:
  void recompute();

  double final_;
  int moves_;
  int reheatAfter_;
  double reheatTemperature_;
  double startTemperature_;  // of the stretch that started at move startMove_
  int startMove_ = 0;
  int made_ = 0;
  int sinceBest_ = 0;
  double temperature_;
};

// The starting temperature from the cost changes of sampled moves: the mean of the rises over
// ln 2, so that an average uphill move is accepted with probability 1/2; 1 when no move rises.
double initialTemperature(const std::vector<long long>& changes);

// A neighbour of the anneal, drawn without costing it.
struct AnnealMove {
  enum class Kind { rowSwap, blockSwap, insertion } kind = Kind::rowSwap;
  int first = 0;  // the rows changed: periods first to last
  int last = 0;
  int a = 0;  // swaps: the two locations; insertion: the machine at a moves to b
  int b = 0;
};

// Draws one move for a plan of `machines` machines and `periods` periods: the kind (one value,
// drawIndex of 100), the period or the block's two ends (ordered), then the two locations.
// Without `insertions` the insertions' share goes to the swaps in one row: where swaps are
// costed by their change, an insertion, which needs an evaluation, would cost as much as
// hundreds of swaps.
AnnealMove drawAnnealMove(RandomGenerator& random, int machines, int periods,
                          bool insertions = true);

// Applies `move` to `plan`.
void applyAnnealMove(const AnnealMove& move, LayoutPlan& plan);

// Replication run.replicationNumber of the anneal (runSearchReplication). Returns 0, or 1 after
// a file error or an evaluation that stopped the run.
int runAnnealReplication(SearchContext& context, RunState& run);

// Start-up and the replications of the anneal (runSearch). Returns 0 with `run` holding the
// run's best, or 1 after a file error (the search stops there).
int runAnneal(const RunOptions& options, SearchContext& context, RunState& run);
