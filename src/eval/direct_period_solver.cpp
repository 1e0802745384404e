#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "direct/direct_solve.h"
#include "direct/period_problem.h"
#include "eval/period_solver.h"
#include "io/io.h"

namespace {

// The direct search in the calling process, timed and counted.
class DirectPeriodSolver : public PeriodSolver {
 public:
  DirectPeriodSolver(const Instance& instance, const PeriodSolverSettings& settings)
      : instance_(instance),
        settings_(settings),
        incumbents_(static_cast<size_t>(instance.periods)) {}

  PeriodAnswer solve(const PeriodModel& model) override { return solveBelow(model, kNoCutoff); }

  PeriodAnswer solveBelow(const PeriodModel& model, int64_t cutoff) override {
    const DirectResult result = search(model, cutoff);
    PeriodAnswer answer;
    if (result.status == DirectStatus::unproven) {
      answer.decided = false;
      return answer;
    }
    if (result.status == DirectStatus::atLeastCutoff) {
      answer.atLeastCutoff = true;
      return answer;
    }
    // The same outcome as a MILP solve that finds this optimum, or one that finds no solution.
    answer.outcome.found = result.status == DirectStatus::optimal;
    if (answer.outcome.found) {
      answer.outcome.objective = static_cast<double>(result.objective);
    } else {
      answer.outcome.message = "the solve found no solution";
    }
    return answer;
  }

  bool cutsOff() const override { return true; }

  bool solveWithValues(const PeriodModel& model, int64_t& objective,
                       PeriodValues& values) override {
    const DirectResult result = search(model, kNoCutoff);
    if (result.status != DirectStatus::optimal) return false;
    objective = result.objective;
    values = [solution = result.solution](const std::string& stem, const std::vector<int>& at) {
      if (stem == "Y") return solution.serves(at[0], at[1]) ? 1.0 : 0.0;
      if (stem == "US") return solution.inUse(at[0]) ? 1.0 : 0.0;
      if (stem == "Z") return solution.pairServes(at[0], at[1], at[2], at[3]) ? 1.0 : 0.0;
      if (stem == "F") return static_cast<double>(solution.flow(at[0], at[1]));
      if (stem == "H") return static_cast<double>(solution.workload(at[0]));
      if (stem == "ZZ") return static_cast<double>(solution.share(at[0], at[1]));
      return static_cast<double>(solution.routed(at[0], at[1], at[2], at[3]));
    };
    return true;
  }

  bool lowerBound(const PeriodModel& model, int64_t& bound) override {
    // Each product pair's transfer goes whole from a machine that serves the one product to a
    // machine that serves the other, at that machine pair's price (nothing on one machine): at
    // least the cheapest price of any two capable machines. With a negative price or transfer
    // that no longer holds.
    const PeriodProblem problem =
        periodProblem(instance_, model.period, model.plan[static_cast<size_t>(model.period)]);
    for (int i = 0; i < problem.machines; ++i)
      for (int k = 0; k < problem.machines; ++k)
        if (i != k && problem.price(i, k) < 0) return false;
    int64_t sum = 0;
    for (int q = 0; q < problem.products; ++q)
      for (int r = 0; r < problem.products; ++r) {
        if (q == r || problem.transferOf(q, r) == 0) continue;
        if (problem.transferOf(q, r) < 0) return false;
        int64_t cheapest = -1;
        for (int i = 0; i < problem.machines; ++i) {
          if (problem.capability(i, q) <= 0) continue;
          for (int k = 0; k < problem.machines; ++k) {
            if (problem.capability(k, r) <= 0) continue;
            const int64_t price = i == k ? 0 : problem.price(i, k);
            if (cheapest < 0 || price < cheapest) cheapest = price;
          }
        }
        // A product no machine can serve leaves the model without a solution: no bound is
        // needed there, and none is given.
        if (cheapest < 0) return false;
        // Sums past 64 bits give no bound.
        const int64_t amount = problem.transferOf(q, r);
        if (cheapest > 0 && amount > (std::numeric_limits<int64_t>::max() - sum) / cheapest)
          return false;
        sum += amount * cheapest;
      }
    bound = sum;
    return true;
  }

  PeriodSolver* quickPart() override { return this; }

  bool worthSolvingAhead(bool answersKept) const override {
    // A task and its answer cost a worker tens of microseconds in messages: models that the
    // direct search settles faster than about a fifth of a millisecond are solved here. The
    // first periods solved here tell how long they take; without kept answers nothing is kept
    // for later. (A seeded 10 x 12 x 5 run, whose models take 0.41 ms on average, took 13 s in
    // one process and 6 s with 15 workers.)
    constexpr long long kSamples = 32;
    constexpr double kSecondsWorthIt = 0.0002;
    if (!answersKept) return false;
    // Workers solve every model in full: only the solves without a cutoff tell what theirs
    // cost (a lazy search's solves below a cutoff are most of its solves and far shorter).
    return fullSolves_ >= kSamples &&
           fullSeconds_ / static_cast<double>(fullSolves_) >= kSecondsWorthIt;
  }

  std::string statsLine() const override {
    char line[200];
    std::snprintf(line, sizeof line,
                  "direct stats: solved %lld handed to the MILP %lld seconds %.3f cut off %lld",
                  solved_, open_, seconds_, cutOff_);
    return line;
  }

 private:
  DirectResult search(const PeriodModel& model, int64_t cutoff) {
    const size_t at = static_cast<size_t>(model.period);
    const auto start = std::chrono::steady_clock::now();
    const DirectChoice* incumbent =
        settings_.warmStart && !incumbents_[at].empty() ? &incumbents_[at] : nullptr;
    DirectSettings direct = settings_.direct;
    direct.cutoff = cutoff;
    // A quiet run watched on a terminal names a solve that runs for seconds on its progress line.
    std::unique_ptr<LongWorkNote> note;
    if (settings_.namesLongSolves && progressLineWanted()) {
      note = std::make_unique<LongWorkNote>("solving period " + std::to_string(model.period) +
                                            " (row " + rowNoteText(model.plan[at]) + ")");
      direct.pulse = [&note](long long) { note->tick(); };
    }
    DirectResult result = solvePeriodDirect(periodProblem(instance_, model.period, model.plan[at]),
                                            direct, incumbent);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds_ += seconds;
    if (cutoff >= kNoCutoff) {
      ++fullSolves_;
      fullSeconds_ += seconds;
    }
    if (result.status == DirectStatus::unproven) {
      ++open_;
    } else {
      ++solved_;
      if (result.status == DirectStatus::atLeastCutoff) ++cutOff_;
      if (settings_.warmStart && result.status == DirectStatus::optimal)
        incumbents_[at] = result.solution.choice();
    }
    return result;
  }

  const Instance& instance_;
  PeriodSolverSettings settings_;
  std::vector<DirectChoice> incumbents_;  // per period, the last optimum's choice
  long long solved_ = 0;                  // models settled: an optimum or no solution
  long long open_ = 0;                    // models left open
  long long cutOff_ = 0;                  // of the settled: proven at least their cutoff
  double seconds_ = 0.0;                  // the time of the searches
  long long fullSolves_ = 0;              // the searches without a cutoff
  double fullSeconds_ = 0.0;              // their time
};

}  // namespace

std::unique_ptr<PeriodSolver> makeDirectSolver(const Instance& instance,
                                               const PeriodSolverSettings& settings) {
  return std::make_unique<DirectPeriodSolver>(instance, settings);
}
