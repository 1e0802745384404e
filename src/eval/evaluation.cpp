#include "eval/evaluation.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <filesystem>
#include <string>

#include "clock/clock.h"
#include "direct/direct_solve.h"
#include "eval/milp_doubt.h"
#include "eval/solve_ahead.h"
#include "formats/result_formats.h"
#include "io/io.h"
#include "model/model_file.h"
#include "solver/solver_session.h"

namespace {

constexpr int64_t kMinCost = INT32_MIN;

int clampCost(int64_t value) {
  if (value > kMaxCost) return kMaxCost;
  if (value < kMinCost) return static_cast<int>(kMinCost);
  return static_cast<int>(value);
}

void reportMissingObjective(int period, const std::string& reason) {
  reportError("period %d has no objective value: %s; the plan costs %d", period, reason.c_str(),
              kMaxCost);
}

}  // namespace

Evaluation::Evaluation(const Instance& instance, EvaluationSettings settings)
    : instance_(instance),
      settings_(settings),
      texts_(instance),
      ownSolver_(settings.solver ? nullptr : std::make_unique<StandInSession>()),
      solver_(settings.solver ? settings.solver : ownSolver_.get()),
      ahead_(std::make_unique<SolveAhead>(
          instance, texts_, *solver_, keyed() ? &answers_ : nullptr,
          settings.evaluator == Evaluator::direct
              ? SolveAhead::DirectSolve(
                    [this](const LayoutPlan& plan, int period, bool& found, int& cost) {
                      return solveDirectly(plan, period, found, cost);
                    })
              : SolveAhead::DirectSolve(),
          settings.workerTaskLimit)) {
  state.bestEverPlan = zeroPlan(instance.machines, instance.periods);
  incumbents_.resize(static_cast<size_t>(instance.periods));
  if (settings_.scratchModels) {
    std::error_code error;
    std::filesystem::path root = std::filesystem::temp_directory_path(error);
    if (error) root = "/tmp";
    std::string folder = (root / "mlayout-models-XXXXXX").string();
    // Without a folder of its own the models go where the setting says: a MILP solve that needs
    // one reports the file it cannot write.
    if (::mkdtemp(folder.data()) != nullptr) {
      scratchFolder_ = folder;
      settings_.modelPath = folder + "/" + kModelFileName;
    }
  }
  solver_->solverSetCacheEnabled(settings.cache);
}

Evaluation::~Evaluation() {
  if (scratchFolder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder_, ignored);
}

// The periods of costPlan; with `stopWhenNotWritten` the first model file that cannot be
// written ends the cost there, the later periods unsolved. Each period: a fresh environment and
// a freshly written "model.lp".
PlanCost Evaluation::costPeriods(const LayoutPlan& plan, bool stopWhenNotWritten) {
  PlanCost cost;
  const int periods = instance_.periods;
  cost.period.assign(static_cast<size_t>(periods), 0);
  cost.solved.assign(static_cast<size_t>(periods), false);
  if (!hasPlanShape(plan, instance_.machines, periods)) {
    reportError("the plan is not %d rows of %d machine numbers 0 to %d; it costs %d", periods,
                instance_.machines, instance_.machines - 1, kMaxCost);
    return cost;
  }
  if (!hasMachineNumbersOnly(plan)) {
    reportError("the plan has a machine number outside 0 to %d; it costs %d",
                instance_.machines - 1, kMaxCost);
    return cost;
  }
  const PlacementMatrix x = buildPlacementMatrix(plan);
  // Summed in 64 bits so that large costs saturate at kMaxCost instead of wrapping.
  int64_t total = rearrangementConstant(instance_, x);
  cost.rearrangement = clampCost(total);
  cost.complete = true;
  for (int s = 0; s < periods; ++s) {
    const size_t at = static_cast<size_t>(s);
    std::string key;
    if (keyed()) {
      key = PeriodAnswers::key(plan[at], s);
      if (const int* known = answers_.find(key)) {
        // Until one model file has been written, a known period's model is still written: a
        // working folder where "model.lp" cannot be written shows at the first evaluation, as
        // without the cache.
        if (!modelWritten_ && settings_.evaluator == Evaluator::milp) {
          if (!writePeriodModel(texts_, plan, x, s, settings_.modelPath.c_str())) {
            cost.complete = false;
            cost.modelNotWritten = true;
            if (!stopWhenNotWritten)
              reportMissingObjective(s, settings_.modelPath + " could not be written");
            if (stopWhenNotWritten) break;
            continue;
          }
          modelWritten_ = true;
        }
        cost.period[at] = *known;
        cost.solved[at] = true;
        total += *known;
        ++periodsAnswered_;
        continue;
      }
    }
    if (settings_.evaluator == Evaluator::direct) {
      bool found = false;
      int value = 0;
      if (solveDirectly(plan, s, found, value)) {
        // The same path as a MILP solve that finds no solution, or one that finds this optimum.
        if (!found) {
          cost.complete = false;
          reportMissingObjective(s, "the solve found no solution");
          continue;
        }
        cost.period[at] = value;
        cost.solved[at] = true;
        total += value;
        if (keyed()) answers_.store(key, value);
        continue;
      }
    }
    const char* path = settings_.modelPath.c_str();
    const SolveOutcome result = solveModelFile(
        *solver_, [this, &plan, &x, s, path] { return writePeriodModel(texts_, plan, x, s, path); },
        {}, path);
    if (result.run != SolveRun::modelNotWritten && result.run != SolveRun::noEnvironment)
      modelWritten_ = true;
    std::string reason = result.message;
    int value = 0;
    bool found = result.found;
    if (found) {
      value = truncateObjective(result.objective);
    } else if (result.run == SolveRun::ran && milpNoSolutionInDoubt(instance_, s)) {
      found = checkNoSolution(plan, s, value, reason);
    }
    if (found) {
      cost.period[at] = value;
      cost.solved[at] = true;
      total += value;
      if (keyed()) answers_.store(key, value);
    } else {
      cost.complete = false;
      // A model that was not written is reported by its writer: with `stopWhenNotWritten` that
      // message is the only one.
      if (!(stopWhenNotWritten && result.run == SolveRun::modelNotWritten))
        reportMissingObjective(s, reason);
    }
    if (result.run == SolveRun::modelNotWritten) {
      cost.modelNotWritten = true;
      if (stopWhenNotWritten) break;
    }
  }
  if (cost.complete) cost.total = clampCost(total);
  return cost;
}

MilpModelSize milpModelSize(int machines, int products) {
  const double np = static_cast<double>(machines) * products;
  MilpModelSize size;
  size.fileBytes = 215.0 * np * np;
  size.memoryBytes = 6.0 * size.fileBytes;
  return size;
}

namespace {

// "538 MB", "3.2 GB".
std::string bytesText(double bytes) {
  char text[32];
  if (bytes >= 1e9)
    std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  else
    std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
  return text;
}

}  // namespace

bool milpModelWithinReach(const Instance& data, std::string& why) {
  const MilpModelSize size = milpModelSize(data.machines, data.products);
  if (size.fileBytes <= kMostMilpModelBytes) return true;
  why = "the MILP's model of one period of " + std::to_string(data.machines) + " machines x " +
        std::to_string(data.products) + " products is about " + bytesText(size.fileBytes) + " of " +
        kModelFileName + " (at most " + bytesText(kMostMilpModelBytes) + ") and " +
        bytesText(size.memoryBytes) + " of memory to solve";
  return false;
}

PlanCost Evaluation::costPlan(const LayoutPlan& plan) { return costPeriods(plan, false); }

bool Evaluation::solveDirectly(const LayoutPlan& plan, int period, bool& found, int& cost) {
  const size_t at = static_cast<size_t>(period);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<uint64_t>* incumbent = incumbents_[at].empty() ? nullptr : &incumbents_[at];
  // A quiet run watched on a terminal names a solve that runs for seconds on its progress line.
  std::unique_ptr<LongWorkNote> note;
  if (progressLineWanted()) {
    note = std::make_unique<LongWorkNote>("solving period " + std::to_string(period) + " (row " +
                                          rowNoteText(plan[at]) + ")");
    directSettings_.pulse = [&note](long long) { note->tick(); };
  }
  const DirectResult result =
      solvePeriodDirect(periodProblem(instance_, period, plan[at]), directSettings_, incumbent);
  directSettings_.pulse = nullptr;
  directCounts_.seconds +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result.status == DirectStatus::unproven) {
    ++directCounts_.unproven;
    return false;
  }
  ++directCounts_.solved;
  found = result.status == DirectStatus::optimal;
  if (found) {
    // The reader bounds every period's cost to the 32-bit range; saturate should other data
    // come in.
    cost = static_cast<int>(std::clamp<int64_t>(result.objective, INT32_MIN, kMaxCost));
    incumbents_[at] = result.solution.choice();
  }
  return true;
}

bool Evaluation::checkNoSolution(const LayoutPlan& plan, int period, int& cost,
                                 std::string& reason) {
  bool found = false;
  // The direct evaluator handed this period to the MILP already: it cannot settle it.
  if (settings_.evaluator == Evaluator::direct || !solveDirectly(plan, period, found, cost)) {
    reason +=
        " (unproven: the model has numbers above 1e6, where the MILP's tolerances are "
        "worth whole units, and the direct evaluator did not settle it)";
    return false;
  }
  ++directCounts_.milpVerdictsChecked;
  if (!found) return false;
  ++directCounts_.milpVerdictsOverturned;
  const size_t at = static_cast<size_t>(period);
  if (overturnNoted_.size() <= at) overturnNoted_.resize(at + 1, false);
  if (!overturnNoted_[at]) {
    overturnNoted_[at] = true;
    reportError(
        "period %d: the MILP found no solution, which its tolerances leave unproven with "
        "numbers above 1e6; the direct evaluator's exact optimum %d is taken",
        period, cost);
  }
  return true;
}

int Evaluation::evaluatePlan(const LayoutPlan& plan) {
  if (state.stopped()) return kMaxCost;
  const int32_t startTicks = clockTicks();
  ++state.evaluationCount;

  const PlanCost planCost = costPeriods(plan, true);
  // Without a model file no later evaluation can give a cost either: the search stops here.
  if (planCost.modelNotWritten) {
    state.modelFileFailed = true;
    return kMaxCost;
  }
  const int cost = planCost.total;

  if (cost < state.bestEverCost) {
    state.bestEverCost = cost;
    state.bestEverPlan = plan;
    if (consoleShowsDetail()) {
      std::printf("alg_best_fitness = %d\n", cost);
      std::printf("Alg_Best Sequence =\n");
      printPlanListing(stdout, state.bestEverPlan);
    }
  }

  const double seconds = secondsBetween(startTicks, clockTicks());
  // The first entry that cannot be written ends the run: its record would be incomplete, and
  // every later write would fail the same way.
  FILE* log = openResultFile(kFitnessTimeFileName, "at");
  if (log == nullptr) {
    state.timeLogFailed = true;
    return cost;
  }
  std::fprintf(log, "%.2f\t\n ", seconds);
  if (!closeResultFile(log, kFitnessTimeFileName)) {
    state.timeLogFailed = true;
    return cost;
  }
  if (consoleShowsDetail()) {
    std::printf("\n");
    std::printf(" A sinle fitness evaluation = %.3f seconds\n", seconds);
  }
  state.milpSeconds += seconds;
  ++state.milpSolveCount;
  return cost;
}

bool Evaluation::directWorthSolvingAhead() const {
  // A task and its answer cost a worker tens of microseconds in messages: models that the
  // direct evaluator settles faster than about half a millisecond are solved here. The first
  // periods solved here tell how long they take; without the cache nothing is kept for later.
  constexpr long long kSamples = 32;
  constexpr double kSecondsWorthIt = 0.0005;
  if (!keyed()) return false;
  const long long solves = directCounts_.solved + directCounts_.unproven;
  return solves >= kSamples && directCounts_.seconds / static_cast<double>(solves) >= kSecondsWorthIt;
}

long long Evaluation::answersAhead() const { return ahead_->answersTaken(); }

void Evaluation::beginSolvingAhead(int jobs, int largestGroup) {
  ahead_->begin(jobs, largestGroup);
}

void Evaluation::endSolvingAhead() { ahead_->end(); }

void Evaluation::solvePlansAhead(const std::vector<LayoutPlan>& plans,
                                 const std::vector<LayoutPlan>& spare) {
  if (state.stopped()) return;
  if (settings_.evaluator == Evaluator::direct && !directWorthSolvingAhead()) return;
  ahead_->solve(plans, spare);
}
