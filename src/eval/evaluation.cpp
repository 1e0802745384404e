#include "eval/evaluation.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "clock/clock.h"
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

// How the evaluation's period solver is set up: each period's direct search starts warm from
// that period's last optimum, and one that runs for seconds is named on a quiet run's progress
// line.
PeriodSolverSettings evaluationSolverSettings() {
  PeriodSolverSettings settings;
  settings.warmStart = true;
  settings.namesLongSolves = true;
  return settings;
}

}  // namespace

Evaluation::Evaluation(const Instance& instance, EvaluationSettings settings)
    : instance_(instance),
      settings_(settings),
      texts_(instance),
      ownSolver_(settings.solver ? nullptr : std::make_unique<StandInSession>()),
      solver_(settings.solver ? settings.solver : ownSolver_.get()),
      periodSolver_(
          settings.evaluator.makeSolver(instance, texts_, *solver_, evaluationSolverSettings())),
      ahead_(std::make_unique<SolveAhead>(instance, texts_, *solver_, keyed() ? &answers_ : nullptr,
                                          *periodSolver_, settings.workerTaskLimit)) {
  ahead_->solveHereWith([this] {
    return settings_.evaluator.makeSolver(instance_, texts_, *solver_, evaluationSolverSettings());
  });
  state.bestEverPlan = zeroPlan(instance.machines, instance.periods);
  noteTold_.assign(static_cast<size_t>(instance.periods), false);
  everyPlanFits_ = everyPlanCostFits(instance);
  dataBound_ = dataCostBound(instance);
  lastOptimum_.assign(static_cast<size_t>(instance.periods), -1);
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
  // Summed in 64 bits so that large costs saturate at kMaxCost instead of wrapping.
  int64_t total = rearrangementConstant(instance_, plan);
  cost.rearrangement = clampCost(total);
  // The data bounds the cost of every permutation plan within 32 bits. A row that repeats
  // machines prices a unit of flow at a sum of distances; where the plan's own bound passes
  // kMaxCost its period optima could be cut to 32 bits, and so it is not solved: as a plan
  // without solution it can never be taken for a cheaper one.
  if (!everyPlanFits_) {
    const PlanCostBound bound = planCostBound(instance_, plan, dataBound_);
    if (!bound.fits()) {
      if (!stopWhenNotWritten)
        reportError("the plan's cost could exceed %d: %s; it costs %d", kMaxCost,
                    bound.text().c_str(), kMaxCost);
      return cost;
    }
  }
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
        if (!modelWritten_ && periodSolver_->readsModelFiles()) {
          if (!writePeriodModel(texts_, plan, s, settings_.modelPath.c_str())) {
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
    const PeriodAnswer answer =
        periodSolver_->solve(PeriodModel{plan, s, settings_.modelPath.c_str()});
    // A model the solver leaves open has no objective value, as a model that is not read.
    SolveOutcome result = answer.outcome;
    if (!answer.decided) {
      result.run = SolveRun::notRead;
      result.message = "the solver left the model open";
    }
    if (result.run != SolveRun::modelNotWritten && result.run != SolveRun::noEnvironment)
      modelWritten_ = true;
    if (!answer.note.empty() && !noteTold_[at]) {
      noteTold_[at] = true;
      reportError("%s", answer.note.c_str());
    }
    if (result.found) {
      cost.period[at] = truncateObjective(result.objective);
      cost.solved[at] = true;
      total += cost.period[at];
      if (keyed()) answers_.store(key, cost.period[at]);
      lastOptimum_[at] = cost.period[at];
    } else {
      cost.complete = false;
      // A model that was not written is reported by its writer: with `stopWhenNotWritten` that
      // message is the only one.
      if (!(stopWhenNotWritten && result.run == SolveRun::modelNotWritten))
        reportMissingObjective(s, result.message);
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

int Evaluation::evaluatePlan(const LayoutPlan& plan) {
  if (state.stopped()) return kMaxCost;
  const int32_t startTicks = clockTicks();
  ++state.evaluationCount;

  const PlanCost planCost =
      cutoff_ < kNoCutoff ? costBelow(plan, cutoff_) : costPeriods(plan, true);
  // Without a model file no later evaluation can give a cost either: the search stops here.
  if (planCost.modelNotWritten) {
    state.modelFileFailed = true;
    return kMaxCost;
  }
  const int cost = planCost.total;
  // A cost proven only as "at least" (planCost.atLeast) is at least the cutoff, which is never
  // below the best ever: no observer takes it for a new best-ever plan.
  const double seconds = secondsBetween(startTicks, clockTicks());
  for (EvaluationObserver* observer : observers_) {
    // An observer that could not keep its record stopped the run: the later ones hear nothing.
    if (state.stopped()) break;
    observer->planCosted(plan, cost, seconds, state);
  }
  return cost;
}

void Evaluation::addObserver(EvaluationObserver& observer) { observers_.push_back(&observer); }

int Evaluation::evaluatePlanBelow(const LayoutPlan& plan, int cutoff) {
  // A cost below the best ever is a new best-ever plan, printed with its cost: it is solved
  // exactly too.
  cutoff_ = std::max<int64_t>(cutoff, state.bestEverCost);
  const int cost = evaluatePlan(plan);
  cutoff_ = kNoCutoff;
  return cost;
}

bool Evaluation::takeAnswer(const PeriodAnswer& answer, int period, const std::string& key,
                            int& cost) {
  if (!answer.decided || !answer.outcome.found || !answer.note.empty()) return false;
  cost = truncateObjective(answer.outcome.objective);
  answers_.store(key, cost);
  lastOptimum_[static_cast<size_t>(period)] = cost;
  return true;
}

PlanCost Evaluation::costBelow(const LayoutPlan& plan, int64_t cutoff) {
  ++lazy_.candidates;
  const int periods = instance_.periods;
  // Where the cost is needed in full anyway: the plan's messages and model files are those of
  // its cost.
  const auto inFull = [&] {
    ++lazy_.exact;
    return costPeriods(plan, true);
  };
  // So is a plan past its own cost bound, which costPeriods leaves unsolved.
  if (!keyed() || !periodSolver_->cutsOff() || cutoff >= kMaxCost ||
      (periodSolver_->readsModelFiles() && !modelWritten_) ||
      !hasPlanShape(plan, instance_.machines, periods) || !hasMachineNumbersOnly(plan) ||
      (!everyPlanFits_ && !planCostBound(instance_, plan, dataBound_).fits()))
    return inFull();
  const char* modelPath = settings_.modelPath.c_str();
  PlanCost cost;
  cost.period.assign(static_cast<size_t>(periods), 0);
  cost.solved.assign(static_cast<size_t>(periods), false);
  int64_t known = rearrangementConstant(instance_, plan);
  cost.rearrangement = clampCost(known);
  // The unsolved periods, each with its key and its lower bound.
  std::vector<int> open;
  std::vector<std::string> keys(static_cast<size_t>(periods));
  std::vector<int64_t> bound(static_cast<size_t>(periods), 0);
  for (int s = 0; s < periods; ++s) {
    const size_t at = static_cast<size_t>(s);
    keys[at] = PeriodAnswers::key(plan[at], s);
    if (const int* answer = answers_.find(keys[at])) {
      cost.period[at] = *answer;
      cost.solved[at] = true;
      known += *answer;
      continue;
    }
    // A period never solved may have no solution, which its cost says with a message.
    if (lastOptimum_[at] < 0) return inFull();
    int64_t cheap = 0;
    const bool hasCheap = periodSolver_->lowerBound(PeriodModel{plan, s, modelPath}, cheap);
    const int64_t* proven = answers_.findBound(keys[at]);
    if (!hasCheap && proven == nullptr) return inFull();
    bound[at] = hasCheap ? cheap : *proven;
    if (proven != nullptr) bound[at] = std::max(bound[at], *proven);
    open.push_back(s);
  }
  if (open.empty()) return inFull();
  const long long answeredByKey = periods - static_cast<long long>(open.size());
  const auto boundsSum = [&] {
    int64_t sum = known;
    for (int s : open) sum += bound[static_cast<size_t>(s)];
    return sum;
  };
  bool solvedAny = false;
  // Each pass solves the open periods in turn, each with its share of what the cutoff leaves
  // above the bounds, the last with all of it: a pass that cuts every period off reaches the
  // cutoff, and one that does not has solved a period. So at most as many passes as periods.
  while (!open.empty() && boundsSum() < cutoff) {
    std::vector<int> left;
    for (size_t n = 0; n < open.size(); ++n) {
      const size_t at = static_cast<size_t>(open[n]);
      const int64_t slack = cutoff - boundsSum();
      if (slack <= 0) {
        left.insert(left.end(), open.begin() + static_cast<long>(n), open.end());
        break;
      }
      // How far each open period's last optimum lay above its bound, at least 1.
      const auto excess = [&](int s) {
        const size_t p = static_cast<size_t>(s);
        return std::max<int64_t>(1, lastOptimum_[p] - bound[p]);
      };
      int64_t excessSum = 0;
      for (size_t m = n; m < open.size(); ++m) excessSum += excess(open[m]);
      const int64_t share =
          n + 1 == open.size()
              ? slack
              : std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(slack) *
                                                          static_cast<double>(excess(open[n])) /
                                                          static_cast<double>(excessSum)));
      const int64_t periodCutoff = bound[at] + share;
      const PeriodAnswer answer =
          periodSolver_->solveBelow(PeriodModel{plan, open[n], modelPath}, periodCutoff);
      solvedAny = true;
      if (answer.decided && answer.atLeastCutoff) {
        bound[at] = periodCutoff;
        answers_.storeBound(keys[at], periodCutoff);
        left.push_back(open[n]);
        continue;
      }
      int periodCost = 0;
      if (!takeAnswer(answer, open[n], keys[at], periodCost)) return inFull();
      cost.period[at] = periodCost;
      cost.solved[at] = true;
      known += periodCost;
      bound[at] = 0;
    }
    open.swap(left);
  }
  // The periods known at the start were answered by their key, as costPeriods counts them.
  periodsAnswered_ += answeredByKey;
  cost.complete = true;
  if (open.empty()) {
    ++lazy_.exact;
    cost.total = clampCost(known);
    return cost;
  }
  ++(solvedAny ? lazy_.rejectedOnCutoff : lazy_.rejectedOnCheapBound);
  cost.atLeast = true;
  cost.total = clampCost(boundsSum());
  return cost;
}

long long Evaluation::answersAhead() const { return ahead_->answersTaken(); }

const AheadCounts& Evaluation::aheadCounts() const { return ahead_->counts(); }

void Evaluation::beginSolvingAhead(int jobs, int largestGroup) {
  ahead_->allowWorkers(jobs, largestGroup);
}

void Evaluation::endSolvingAhead() { ahead_->dismissWorkers(); }

void Evaluation::solvePlansAhead(const std::vector<LayoutPlan>& plans,
                                 const std::vector<LayoutPlan>& spare) {
  if (state.stopped()) return;
  if (!periodSolver_->worthSolvingAhead(keyed())) return;
  ahead_->solve(plans, spare);
}

EvaluationSettings onePlanSettings(Evaluator evaluator) {
  EvaluationSettings settings;
  settings.answerByKey = false;
  settings.evaluator = evaluator;
  return settings;
}

PlanCost checkedPlanCost(const Instance& instance, const LayoutPlan& plan) {
  EvaluationSettings settings = onePlanSettings(Evaluator::checking());
  settings.scratchModels = true;
  Evaluation evaluation(instance, settings);
  return evaluation.costPlan(plan);
}
