#include "solver/milp/milp_solve.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <unordered_set>

#include "solver/presolve/presolve.h"

namespace {

// A few blocks: a run of period models has three, the final report one more.
constexpr size_t kMaxKeptBlocks = 4;
// Earlier solutions kept per block; the oldest goes first.
constexpr size_t kMaxPoolSolutions = 512;
// An earlier solution is handed to branch and cut only when it holds the block's reduced rows
// and bounds this closely (relative), well inside GLPK's own feasibility tolerance.
constexpr double kIncumbentTolerance = 1e-9;
// Branching on the first fractional column is cheap per node and, on the presolved models of
// this program, needs fewer nodes than GLPK's default; a search that takes it too far is
// abandoned after this many nodes (cold) or the warm node cap.
constexpr int kColdFirstFractionalNodes = 1000;
// The solution check takes an integer column this close to an integer as that integer: GLPK's
// own integrality tolerance, so that whatever branch and cut takes as integral is rounded.
constexpr double kIntegralityTolerance = 1e-5;
// A bound, right-hand side or coefficient above this size makes GLPK's relative tolerances
// (near 1e-7) worth whole units in the model GLPK solves: branch and cut may take a broken
// point as feasible (see repairSolution) or a subtree that holds the optimum as empty. An
// answer for such a model is taken as optimal only when the LP relaxation proves it.
constexpr double kLargeNumber = 1e6;

SolveSettings settings;
MilpCounters counters;

std::string formatNumber(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

std::shared_ptr<SolveResult> noSolution(int mipoptStatus, std::string warning) {
  auto result = std::make_shared<SolveResult>();
  result->mipoptStatus = mipoptStatus;
  result->warning = std::move(warning);
  return result;
}

// Whether a finite bound, right-hand side or coefficient of `model` is above kLargeNumber.
bool hasLargeNumbers(const LpModel& model) {
  for (int j = 0; j < lpColumnCount(model); ++j) {
    for (double bound : {model.lower[j], model.upper[j]}) {
      if (std::isfinite(bound) && std::fabs(bound) > kLargeNumber) return true;
    }
  }
  for (double rhs : model.rhs) {
    if (std::fabs(rhs) > kLargeNumber) return true;
  }
  for (double coefficient : model.termValue) {
    if (std::fabs(coefficient) > kLargeNumber) return true;
  }
  return false;
}

GlpkOutcome solvedByPresolve(GlpkEnd end) {
  GlpkOutcome outcome;
  outcome.end = end;
  return outcome;
}

// The ways GLPK solves a presolved model cold: as tuned for these models (unless settings say
// otherwise), with the primal simplex instead of the dual one, or with GLPK's own presolve
// and its defaults (as the tuned way is switched off).
enum class ColdWay { tuned, primal, glpkPresolve };

// The objective `objective` (per original column) on a presolved model, solved cold: GLPK
// from scratch (its own presolve adds nothing after this one; the LP relaxation with the dual
// simplex, or the primal one for ColdWay::primal), branching on the first fractional column;
// a search that passes kColdFirstFractionalNodes nodes that way is run again with GLPK's
// default branching, and one that fails (its LP relaxation past the simplex's iteration limit,
// say) with that and the primal simplex. `reduced` receives the reduced objective
// (minimised), `reducedValues` one value per reduced column and `lpValues` (may be null) the
// LP relaxation's, when the outcome has its bound.
GlpkOutcome solvePresolvedFromScratch(const PresolvedModel& presolved,
                                      const std::vector<double>& objective, bool maximize,
                                      bool screenOutput, std::vector<double>& reduced,
                                      std::vector<double>& reducedValues,
                                      std::vector<double>* lpValues = nullptr,
                                      ColdWay way = ColdWay::tuned) {
  if (presolved.status == PresolveStatus::infeasible) return solvedByPresolve(GlpkEnd::noSolution);
  if (reducedObjective(presolved, objective, maximize, reduced) != ObjectiveFit::fits) {
    return solvedByPresolve(GlpkEnd::noSolution);  // unbounded (a model's own presolve covers it)
  }
  if (lpColumnCount(presolved.reduced) == 0 && lpRowCount(presolved.reduced) == 0) {
    reducedValues.clear();
    if (lpValues) lpValues->clear();
    GlpkOutcome outcome = solvedByPresolve(GlpkEnd::optimal);  // nothing left to decide
    outcome.lpBound = 0.0;
    return outcome;
  }
  GlpkSettings run;
  run.screenOutput = screenOutput;
  run.lpValues = lpValues;
  run.dualBound = hasLargeNumbers(presolved.reduced);
  if ((settings.tunedCold && way == ColdWay::tuned) || way == ColdWay::primal) {
    run.presolve = false;
    run.dualSimplex = way == ColdWay::tuned;
    run.firstFractional = true;
    run.nodeCap = kColdFirstFractionalNodes;
    GlpkOutcome outcome =
        solveWithGlpk(presolved.reduced, reduced.data(), 0.0, false, run, reducedValues);
    if (outcome.end == GlpkEnd::optimal || outcome.end == GlpkEnd::noSolution) return outcome;
    if (outcome.end == GlpkEnd::failed) run.dualSimplex = false;
    run.firstFractional = false;
    run.nodeCap = 0;
  }
  return solveWithGlpk(presolved.reduced, reduced.data(), 0.0, false, run, reducedValues);
}

// Every integer point has an integer objective value: integer coefficients on integer
// columns only.
bool integralObjective(const LpModel& reduced, const std::vector<double>& objective) {
  for (size_t j = 0; j < objective.size(); ++j) {
    if (objective[j] == 0.0) continue;
    if (reduced.kind[j] == 'C' || objective[j] != std::nearbyint(objective[j])) return false;
  }
  return true;
}

// The objective value of `values` under `model`'s objective.
double objectiveOf(const LpModel& model, const std::vector<double>& values) {
  double objective = model.objectiveConstant;
  for (int j = 0; j < lpColumnCount(model); ++j) objective += model.objective[j] * values[j];
  return objective;
}

// Every integer point of the model has an integer objective value, its constant included.
bool hasIntegralObjective(const LpModel& model) {
  return integralObjective(model, model.objective) &&
         model.objectiveConstant == std::nearbyint(model.objectiveConstant);
}

// An objective value as minimised: negated for a maximised model.
double minimised(const LpModel& model, double objective) {
  return model.maximize ? -objective : objective;
}

// The largest objective value (minimised) that the lower bound `bound` proves optimal: with an
// integral objective the least integer not below it, else the bound itself, either with a
// margin for the sums of the bound.
double provenUpTo(const LpModel& model, double bound) {
  double margin = 1e-6 * (1.0 + std::fabs(bound));
  return hasIntegralObjective(model) ? std::ceil(bound - margin) : bound + margin;
}

// What the model's objective (minimised) adds to the reduced objective `reduced` of a run on a
// presolved model: a constant, which the run's own solution gives (`reducedValues`, and
// `values` after postsolve).
double reducedObjectiveOffset(const LpModel& model, const std::vector<double>& reduced,
                              const std::vector<double>& reducedValues,
                              const std::vector<double>& values) {
  double reducedObjectiveValue = 0.0;
  for (size_t k = 0; k < reduced.size(); ++k) {
    reducedObjectiveValue += reduced[k] * reducedValues[k];
  }
  return minimised(model, objectiveOf(model, values)) - reducedObjectiveValue;
}

// Repair of a solution that broke the check. GLPK takes a binary within its integrality
// tolerance of 0 or 1 as integral and a row within its feasibility tolerance (relative to the
// size of its numbers) as held, so that on a big-M row the other columns may sit up to M times
// those tolerances off what the rounded binary demands. With every binary fixed at its
// rounded value the big-M coefficients leave the rows for their right-hand sides, and the
// remaining model, solved cold, has only small numbers. Its solution is taken when it passes
// the check and is no worse than the refused one, which branch and cut found best among the
// points its tolerances let in, more than the model's own: the repaired point is then as good
// as branch and cut can tell (and for a model with large numbers the LP bound decides, see
// provenOrRounded). With integer data the check is exact, and so is its objective.
// `values` holds the refused values rounded (as the check leaves them); on success it holds
// the repaired ones and `objective` their objective value. The same repair rounds the LP
// relaxation's solution (see provenOrRounded), to reach `target` instead of the objective of
// `values`.
bool repairSolution(const LpModel& model, bool screenOutput, std::vector<double>& values,
                    double& objective, const double* target = nullptr) {
  int columns = lpColumnCount(model);
  LpModel fixed = model;
  int binaries = 0;
  for (int j = 0; j < columns; ++j) {
    if (model.kind[j] != 'B') continue;
    double value = std::fmin(std::fmax(values[j], std::fmax(model.lower[j], 0.0)),
                             std::fmin(model.upper[j], 1.0));
    fixed.lower[j] = fixed.upper[j] = std::nearbyint(value);
    ++binaries;
  }
  if (binaries == 0) return false;
  double refusedObjective = target ? *target : objectiveOf(model, values);
  PresolvedModel presolved = presolveLpModel(fixed);
  std::vector<double> reduced;
  std::vector<double> reducedValues;
  GlpkOutcome outcome = solvePresolvedFromScratch(presolved, fixed.objective, fixed.maximize,
                                                  screenOutput, reduced, reducedValues);
  if (outcome.end != GlpkEnd::optimal) return false;
  std::vector<double> repaired;
  postsolveValues(presolved, fixed.objective, fixed.maximize, reducedValues.data(), repaired);
  if (!checkLpSolution(model, repaired, objective).empty()) return false;
  double tolerance = hasIntegralObjective(model) ? 0.5 : 1e-6 * (1.0 + std::fabs(refusedObjective));
  double worse = model.maximize ? refusedObjective - objective : objective - refusedObjective;
  if (worse > tolerance) return false;
  values = std::move(repaired);
  return true;
}

// A solution that passed the check, with its objective value; `checked` (may be null)
// receives its values.
std::shared_ptr<SolveResult> solvedResult(const LpModel& model, std::vector<double>& values,
                                          double objectiveValue, std::vector<double>* checked) {
  auto result = std::make_shared<SolveResult>();
  result->mipoptStatus = 0;
  result->hasSolution = true;
  result->objective = objectiveValue;
  int columns = lpColumnCount(model);
  result->columnCount = columns;
  for (int j = 0; j < columns; ++j) {
    if (values[j] != 0.0) {
      result->nonzeroColumns.push_back(j);
      result->nonzeroValues.push_back(values[j]);
    }
  }
  result->nonzeroColumns.shrink_to_fit();
  result->nonzeroValues.shrink_to_fit();
  if (checked) *checked = std::move(values);
  return result;
}

// The result of a GLPK run whose `values` are those of the model's columns: checked against
// the model before it is handed out, and repaired when it breaks the check. `untrustworthy`
// tells whether the values broke the check beyond repair; `checked` (may be null) receives
// the checked values.
std::shared_ptr<SolveResult> checkedResult(const LpModel& model, const GlpkOutcome& outcome,
                                           std::vector<double>& values, bool screenOutput,
                                           bool& untrustworthy, std::vector<double>* checked) {
  untrustworthy = false;
  if (outcome.end == GlpkEnd::failed) return noSolution(1, outcome.message);
  if (outcome.end != GlpkEnd::optimal) return noSolution(0, "");
  double objectiveValue = 0.0;
  std::string failure = checkLpSolution(model, values, objectiveValue);
  if (!failure.empty()) {
    if (!repairSolution(model, screenOutput, values, objectiveValue)) {
      untrustworthy = true;
      return noSolution(0, "the solver's solution is not trustworthy: " + failure);
    }
    ++counters.repaired;
  }
  return solvedResult(model, values, objectiveValue, checked);
}

// Whether the solution of `result` is proven optimal by the LP bound `bound` (minimised), or
// was replaced by one that is: the LP relaxation's solution `lpValues` (all columns), repaired
// as a refused solution is. With large capacities the relaxation of the period models is as
// good as their integer optimum, so that its rounding reaches the bound where branch and cut,
// misled by its tolerances, stopped above it.
bool provenOrRounded(const LpModel& model, double bound, std::vector<double>& lpValues,
                     bool screenOutput, std::shared_ptr<SolveResult>& result,
                     std::vector<double>* checked) {
  if (!std::isfinite(bound)) return false;
  double provable = provenUpTo(model, bound);
  if (result->hasSolution && minimised(model, result->objective) <= provable) return true;
  if (lpValues.size() != static_cast<size_t>(lpColumnCount(model))) return false;
  double target = minimised(model, provable);
  double objectiveValue = 0.0;
  if (!repairSolution(model, screenOutput, lpValues, objectiveValue, &target)) return false;
  ++counters.lpRounded;
  result = solvedResult(model, lpValues, objectiveValue, checked);
  return true;
}

// The model as read, straight to GLPK.
std::shared_ptr<SolveResult> solveAsRead(const LpModel& model, bool glpkPresolve, bool screenOutput,
                                         bool& untrustworthy,
                                         std::vector<double>* checked = nullptr) {
  GlpkSettings run;
  run.presolve = glpkPresolve;
  run.screenOutput = screenOutput;
  std::vector<double> values;
  GlpkOutcome outcome = solveWithGlpk(model, model.objective.data(), model.objectiveConstant,
                                      model.maximize, run, values);
  return checkedResult(model, outcome, values, screenOutput, untrustworthy, checked);
}

// One cold run on the presolved model: the result, whether its check failed beyond repair,
// whether the LP bound proves it (directly or by a rounding of the LP solution), the LP bound
// (minimised, NaN when unknown) and the offset of the reduced objective from the model's.
struct ColdRun {
  std::shared_ptr<SolveResult> result;
  bool untrustworthy = false;
  bool proven = false;
  double bound = NAN;
  double offset = NAN;
  std::vector<double> checked;
};

// With `provingBound` (an LP bound of the model from an earlier run) the run's answer is
// proven when it reaches that bound, and the run's own LP bound is not used: it may be that of
// a model with more rows.
ColdRun coldRun(const LpModel& model, const PresolvedModel& presolved, bool largeNumbers,
                ColdWay way, bool screenOutput, const double* provingBound = nullptr) {
  ColdRun run;
  std::vector<double> reduced;
  std::vector<double> reducedValues;
  std::vector<double> reducedLpValues;
  GlpkOutcome outcome =
      solvePresolvedFromScratch(presolved, model.objective, model.maximize, screenOutput, reduced,
                                reducedValues, largeNumbers ? &reducedLpValues : nullptr, way);
  std::vector<double> values;
  std::vector<double> lpValues;
  if (outcome.end == GlpkEnd::optimal) {
    postsolveValues(presolved, model.objective, model.maximize, reducedValues.data(), values);
    run.offset = reducedObjectiveOffset(model, reduced, reducedValues, values);
    if (largeNumbers && !provingBound) run.bound = outcome.lpBound + run.offset;
    if (std::isfinite(run.bound)) {
      postsolveValues(presolved, model.objective, model.maximize, reducedLpValues.data(), lpValues);
    }
  }
  run.result = checkedResult(model, outcome, values, screenOutput, run.untrustworthy, &run.checked);
  if (provingBound) {
    run.proven = run.result->hasSolution &&
                 minimised(model, run.result->objective) <= provenUpTo(model, *provingBound);
  } else if (largeNumbers && !run.untrustworthy) {
    run.proven =
        provenOrRounded(model, run.bound, lpValues, screenOutput, run.result, &run.checked);
  }
  return run;
}

// Whether `a` holds a solution better than that of `b` (or `b` none).
bool better(const LpModel& model, const SolveResult& a, const SolveResult& b) {
  return a.hasSolution &&
         (!b.hasSolution || minimised(model, a.objective) < minimised(model, b.objective));
}

// The presolved model with one more row: its reduced objective at most `cutoff`.
PresolvedModel withObjectiveCutoff(const PresolvedModel& presolved, const LpModel& model,
                                   double cutoff) {
  PresolvedModel cut = presolved;
  std::vector<double> reduced;
  if (reducedObjective(presolved, model.objective, model.maximize, reduced) != ObjectiveFit::fits) {
    return cut;
  }
  LpModel& rows = cut.reduced;
  for (size_t k = 0; k < reduced.size(); ++k) {
    if (reduced[k] == 0.0) continue;
    rows.termColumn.push_back(static_cast<int>(k));
    rows.termValue.push_back(reduced[k]);
  }
  rows.rowStart.push_back(static_cast<int>(rows.termColumn.size()));
  rows.rowSense.push_back('L');
  rows.rhs.push_back(cutoff);
  rows.rowNames.emplace_back();
  return cut;
}

// A cold solve with the stand-in's presolve: of the model itself, from scratch, so that the
// answer depends on the model's text alone. When the presolved model has large numbers, an
// answer that the LP bound does not prove (nor a rounding of the LP solution reach it), or no
// solution at all, is followed by other paths through branch and cut: with the objective cut
// off at the bound (branch and cut then looks only for a point that reaches it), with the
// primal simplex for the LP relaxation, then the model as read with GLPK's presolve. The
// first answer proven is taken, else the best.
std::shared_ptr<SolveResult> solvePresolvedCold(const LpModel& model, bool screenOutput,
                                                bool& untrustworthy,
                                                std::vector<double>* checked) {
  ++counters.cold;
  PresolvedModel presolved = presolveLpModel(model);
  bool largeNumbers = hasLargeNumbers(presolved.reduced);
  ColdRun first = coldRun(model, presolved, largeNumbers, ColdWay::tuned, screenOutput);
  untrustworthy = first.untrustworthy;
  if (!largeNumbers || first.proven || first.untrustworthy || first.result->mipoptStatus != 0) {
    if (checked) *checked = std::move(first.checked);
    return first.result;
  }
  ++counters.secondOpinions;
  ColdRun best = std::move(first);
  if (std::isfinite(best.bound) && std::isfinite(best.offset)) {
    double bound = best.bound;
    PresolvedModel cut =
        withObjectiveCutoff(presolved, model, provenUpTo(model, bound) - best.offset);
    for (ColdWay way : {ColdWay::primal, ColdWay::glpkPresolve}) {
      ColdRun reaching = coldRun(model, cut, true, way, screenOutput, &bound);
      if (reaching.proven) {
        best = std::move(reaching);
        break;
      }
    }
  }
  if (!best.proven) {
    ColdRun primal = coldRun(model, presolved, true, ColdWay::primal, screenOutput);
    if (primal.proven || better(model, *primal.result, *best.result)) best = std::move(primal);
  }
  if (!best.proven) {
    ColdRun asRead;
    asRead.result = solveAsRead(model, true, screenOutput, asRead.untrustworthy, &asRead.checked);
    if (better(model, *asRead.result, *best.result)) best = std::move(asRead);
  }
  if (checked) *checked = std::move(best.checked);
  return best.result;
}

// An earlier solution of a block: its nonzero values, by block column.
struct PoolSolution {
  std::vector<int> columns;
  std::vector<double> values;
  uint64_t hash = 0;
};

// A constraint block: the rows, bounds and kinds shared by every model with the same text
// after its objective. It is built at its second model; until then it holds only the solution
// of the first.
struct Block {
  ModelKey key;
  bool built = false;
  LpModel model;  // the block's columns in block order; no names, no objective
  PresolvedModel presolved;
  KeptProblem* kept = nullptr;
  std::vector<PoolSolution> pool;  // a ring of at most kMaxPoolSolutions
  size_t poolNext = 0;
  std::unordered_set<uint64_t> poolHashes;
  std::vector<PoolSolution> pending;  // solutions found before the block was built
  std::vector<char> costly;  // per block column: a model of the block had a cost on it
  bool largeNumbers = false;  // the presolved rows hold a number above kLargeNumber

  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { releaseKeptProblem(kept); }
};

// Most recently used first.
std::list<std::unique_ptr<Block>>& keptBlocks() {
  static std::list<std::unique_ptr<Block>> blocks;
  return blocks;
}

bool sameKey(const ModelKey& a, const ModelKey& b) {
  return a.hashHigh == b.hashHigh && a.hashLow == b.hashLow && a.length == b.length;
}

Block* findBlock(const ModelKey& key) {
  auto& blocks = keptBlocks();
  for (auto it = blocks.begin(); it != blocks.end(); ++it) {
    if (sameKey((*it)->key, key)) {
      blocks.splice(blocks.begin(), blocks, it);
      return blocks.front().get();
    }
  }
  return nullptr;
}

Block* addBlock(const ModelKey& key) {
  auto& blocks = keptBlocks();
  auto block = std::make_unique<Block>();
  block->key = key;
  blocks.push_front(std::move(block));
  while (blocks.size() > kMaxKeptBlocks) blocks.pop_back();
  return blocks.front().get();
}

// Every column of the model is named after its objective, so that the block holds them all.
bool hasBlockColumnsOnly(const LpModel& model) {
  return model.blockColumnCount == lpColumnCount(model);
}

// The model's objective by block column.
std::vector<double> blockObjective(const LpModel& model) {
  std::vector<double> objective(model.objective.size());
  for (size_t j = 0; j < objective.size(); ++j) {
    objective[static_cast<size_t>(model.blockColumn[j])] = model.objective[j];
  }
  return objective;
}

PoolSolution poolSolution(const LpModel& model, const std::vector<double>& values) {
  std::vector<double> byBlock(values.size(), 0.0);
  for (size_t j = 0; j < values.size(); ++j) {
    byBlock[static_cast<size_t>(model.blockColumn[j])] = values[j];
  }
  PoolSolution solution;
  uint64_t hash = 1469598103934665603ull;
  for (size_t c = 0; c < byBlock.size(); ++c) {
    if (byBlock[c] == 0.0) continue;
    solution.columns.push_back(static_cast<int>(c));
    solution.values.push_back(byBlock[c]);
    uint64_t bits = 0;
    std::memcpy(&bits, &byBlock[c], sizeof bits);
    hash = (hash ^ c) * 1099511628211ull;
    hash = (hash ^ bits) * 1099511628211ull;
  }
  solution.hash = hash;
  return solution;
}

// The solution's values on the reduced columns of the block.
std::vector<double> reducedValuesOf(const Block& block, const PoolSolution& solution) {
  std::vector<double> reduced(block.presolved.originalColumn.size(), 0.0);
  for (size_t n = 0; n < solution.columns.size(); ++n) {
    int r = block.presolved.reducedColumn[static_cast<size_t>(solution.columns[n])];
    if (r >= 0) reduced[static_cast<size_t>(r)] = solution.values[n];
  }
  return reduced;
}

// Whether `x` holds the bounds and rows of the reduced model.
bool holdsReducedModel(const LpModel& reduced, const std::vector<double>& x) {
  for (int j = 0; j < lpColumnCount(reduced); ++j) {
    double slack = kIncumbentTolerance * (1.0 + std::fabs(x[j]));
    if (x[j] < reduced.lower[j] - slack || x[j] > reduced.upper[j] + slack) return false;
  }
  for (int r = 0; r < lpRowCount(reduced); ++r) {
    double activity = 0.0;
    double scale = std::fabs(reduced.rhs[r]);
    for (int t = reduced.rowStart[r]; t < reduced.rowStart[r + 1]; ++t) {
      double term = reduced.termValue[t] * x[static_cast<size_t>(reduced.termColumn[t])];
      activity += term;
      scale = std::fmax(scale, std::fabs(term));
    }
    double tolerance = kIncumbentTolerance * (1.0 + scale);
    char sense = reduced.rowSense[r];
    if (sense != 'G' && activity > reduced.rhs[r] + tolerance) return false;
    if (sense != 'L' && activity < reduced.rhs[r] - tolerance) return false;
  }
  return true;
}

void addToPool(Block& block, PoolSolution solution) {
  if (!block.built) {
    if (block.pending.size() < kMaxPoolSolutions) block.pending.push_back(std::move(solution));
    return;
  }
  if (block.presolved.status != PresolveStatus::reduced) return;
  if (block.poolHashes.count(solution.hash) != 0) return;
  if (!holdsReducedModel(block.presolved.reduced, reducedValuesOf(block, solution))) return;
  block.poolHashes.insert(solution.hash);
  if (block.pool.size() < kMaxPoolSolutions) {
    block.pool.push_back(std::move(solution));
    return;
  }
  block.poolHashes.erase(block.pool[block.poolNext].hash);
  block.pool[block.poolNext] = std::move(solution);
  block.poolNext = (block.poolNext + 1) % kMaxPoolSolutions;
}

// Whether the block's presolve allows a cost wherever the model has one.
bool coversCosts(const Block& block, const LpModel& model) {
  for (size_t j = 0; j < model.objective.size(); ++j) {
    if (model.objective[j] != 0.0 &&
        !block.costly[static_cast<size_t>(model.blockColumn[j])]) {
      return false;
    }
  }
  return true;
}

// The block's rows, bounds and kinds from one of its models, and their presolve, which may
// eliminate only columns without a cost in every model of the block seen so far. Built again
// (kept problem and earlier solutions checked anew) when a model has a cost elsewhere.
void buildBlock(Block& block, const LpModel& model) {
  int columns = lpColumnCount(model);
  block.costly.resize(static_cast<size_t>(columns), 0);
  LpModel& own = block.model;
  own.columnNames.assign(static_cast<size_t>(columns), std::string());
  own.objective.assign(static_cast<size_t>(columns), 0.0);
  own.lower.assign(static_cast<size_t>(columns), 0.0);
  own.upper.assign(static_cast<size_t>(columns), 0.0);
  own.kind.assign(static_cast<size_t>(columns), 'C');
  for (int j = 0; j < columns; ++j) {
    size_t c = static_cast<size_t>(model.blockColumn[j]);
    own.lower[c] = model.lower[j];
    own.upper[c] = model.upper[j];
    own.kind[c] = model.kind[j];
    if (model.objective[j] != 0.0) block.costly[c] = 1;
  }
  // The presolve reads only which columns have a cost.
  for (size_t c = 0; c < block.costly.size(); ++c) own.objective[c] = block.costly[c] ? 1.0 : 0.0;
  own.rowStart = model.rowStart;
  own.termColumn.resize(model.termColumn.size());
  for (size_t t = 0; t < model.termColumn.size(); ++t) {
    own.termColumn[t] = model.blockColumn[static_cast<size_t>(model.termColumn[t])];
  }
  own.termValue = model.termValue;
  own.rowSense = model.rowSense;
  own.rhs = model.rhs;
  own.rowNames.assign(model.rowNames.size(), std::string());
  block.presolved = presolveLpModel(own);
  block.largeNumbers = hasLargeNumbers(block.presolved.reduced);
  block.built = true;
  releaseKeptProblem(block.kept);
  block.kept = nullptr;
  std::vector<PoolSolution> earlier = std::move(block.pending);
  for (PoolSolution& solution : block.pool) earlier.push_back(std::move(solution));
  block.pending.clear();
  block.pool.clear();
  block.poolHashes.clear();
  block.poolNext = 0;
  for (PoolSolution& solution : earlier) addToPool(block, std::move(solution));
}

// The cheapest earlier solution of the block under `objective` (reduced columns), as reduced
// values. Returns false when there is none.
bool cheapestEarlierSolution(const Block& block, const std::vector<double>& objective,
                             std::vector<double>& incumbent, double& incumbentObjective) {
  const PoolSolution* best = nullptr;
  double bestValue = HUGE_VAL;
  for (const PoolSolution& solution : block.pool) {
    double value = 0.0;
    for (size_t n = 0; n < solution.columns.size(); ++n) {
      int r = block.presolved.reducedColumn[static_cast<size_t>(solution.columns[n])];
      if (r >= 0) value += objective[static_cast<size_t>(r)] * solution.values[n];
    }
    if (value < bestValue) {
      bestValue = value;
      best = &solution;
    }
  }
  if (!best) return false;
  incumbent = reducedValuesOf(block, *best);
  incumbentObjective = bestValue;
  return true;
}

// The values of the model's columns from those of the block's reduced columns.
std::vector<double> modelValues(const PresolvedModel& presolved,
                                const std::vector<double>& objective, const LpModel& model,
                                const std::vector<double>& reducedValues) {
  std::vector<double> byBlock;
  postsolveValues(presolved, objective, model.maximize, reducedValues.data(), byBlock);
  std::vector<double> values(byBlock.size());
  for (size_t j = 0; j < values.size(); ++j) {
    values[j] = byBlock[static_cast<size_t>(model.blockColumn[j])];
  }
  return values;
}

// A warm solve of a model of a built block. Returns nullptr when it must be solved cold
// instead: the node cap was reached, GLPK gave no trusted answer, or no kept problem could be
// made.
std::shared_ptr<SolveResult> solveWarm(Block& block, const LpModel& model, bool screenOutput,
                                       std::vector<double>& checked) {
  const PresolvedModel& presolved = block.presolved;
  // Rows, bounds and kinds decide these for every objective.
  if (presolved.status == PresolveStatus::infeasible) return noSolution(0, "");
  std::vector<double> objective = blockObjective(model);
  std::vector<double> reduced;
  ObjectiveFit fit = reducedObjective(presolved, objective, model.maximize, reduced);
  if (fit == ObjectiveFit::unbounded) return noSolution(0, "");
  if (fit == ObjectiveFit::notCovered) return nullptr;  // cannot be: the block covers its costs

  std::vector<double> reducedValues;
  std::vector<double> reducedLpValues;
  GlpkOutcome outcome = solvedByPresolve(GlpkEnd::optimal);
  outcome.lpBound = 0.0;  // the presolve left nothing to decide, unless below
  if (lpColumnCount(presolved.reduced) > 0 || lpRowCount(presolved.reduced) > 0) {
    if (block.kept && !keptProblemAlive(block.kept)) {
      releaseKeptProblem(block.kept);  // taken by a GLPK error since
      block.kept = nullptr;
    }
    if (!block.kept) block.kept = keepGlpkProblem(presolved.reduced);
    if (!block.kept) return nullptr;
    GlpkSettings run;
    run.screenOutput = screenOutput;
    run.firstFractional = true;
    run.nodeCap = settings.nodeCap;
    if (block.largeNumbers) {
      run.lpValues = &reducedLpValues;
      run.dualBound = true;
    }
    std::vector<double> incumbent;
    if (settings.incumbents &&
        cheapestEarlierSolution(block, reduced, incumbent, run.incumbentObjective)) {
      run.incumbent = &incumbent;
      run.integralObjective = integralObjective(presolved.reduced, reduced);
    }
    outcome = solveKeptProblem(block.kept, reduced.data(), run, reducedValues);
    if (outcome.end == GlpkEnd::failed) {
      releaseKeptProblem(block.kept);
      block.kept = nullptr;
    }
    if (outcome.end != GlpkEnd::optimal) return nullptr;
  }
  std::vector<double> values = modelValues(presolved, objective, model, reducedValues);
  double bound = NAN;
  std::vector<double> lpValues;
  if (block.largeNumbers) {
    bound = outcome.lpBound + reducedObjectiveOffset(model, reduced, reducedValues, values);
    if (std::isfinite(bound)) lpValues = modelValues(presolved, objective, model, reducedLpValues);
  }
  bool untrustworthy = false;
  std::shared_ptr<SolveResult> result =
      checkedResult(model, outcome, values, screenOutput, untrustworthy, &checked);
  if (untrustworthy) return nullptr;
  // A warm answer that the LP bound does not prove goes cold, where another path is tried.
  if (block.largeNumbers &&
      !provenOrRounded(model, bound, lpValues, screenOutput, result, &checked)) {
    return nullptr;
  }
  ++counters.warm;
  if (outcome.provenByBound) ++counters.provenByBound;
  return result;
}

// A model with its block: warm when the block was seen before, else (and when a warm solve
// gives up) cold; every solution found joins the block's pool.
std::shared_ptr<SolveResult> solveInBlock(const LpModel& model, const ModelKey& key,
                                          bool screenOutput, bool& untrustworthy) {
  untrustworthy = false;
  if (!hasBlockColumnsOnly(model)) return solvePresolvedCold(model, screenOutput, untrustworthy, nullptr);
  std::vector<double> checked;
  Block* block = findBlock(key);
  if (block) {
    if (!block->built || !coversCosts(*block, model)) buildBlock(*block, model);
    std::shared_ptr<SolveResult> result = solveWarm(*block, model, screenOutput, checked);
    if (result) {
      if (result->hasSolution) addToPool(*block, poolSolution(model, checked));
      return result;
    }
    ++counters.coldFallbacks;
  }
  std::shared_ptr<SolveResult> result =
      solvePresolvedCold(model, screenOutput, untrustworthy, &checked);
  if (!block) block = addBlock(key);
  if (result->hasSolution) addToPool(*block, poolSolution(model, checked));
  return result;
}

}  // namespace

void setSolveSettings(const SolveSettings& newSettings) {
  settings = newSettings;
  if (!settings.warm) releaseKeptBlocks();
}

SolveSettings solveSettings() { return settings; }

MilpCounters milpCounters() { return counters; }

void releaseKeptBlocks() { keptBlocks().clear(); }

std::string checkLpSolution(const LpModel& model, std::vector<double>& values, double& objective) {
  int columns = lpColumnCount(model);
  std::string failure;
  for (int j = 0; j < columns; ++j) {
    double& value = values[j];
    bool integer = model.kind[j] != 'C';
    if (!std::isfinite(value)) {
      if (failure.empty()) failure = "'" + model.columnNames[j] + "' has no finite value";
      continue;
    }
    if (integer) {
      double rounded = std::nearbyint(value);
      if (failure.empty() && std::fabs(value - rounded) > kIntegralityTolerance) {
        failure = "'" + model.columnNames[j] + "' = " + formatNumber(value) + " is not an integer";
      }
      value = rounded;
    }
    double lower = model.lower[j];
    double upper = model.upper[j];
    if (model.kind[j] == 'B') {
      lower = std::fmax(lower, 0.0);
      upper = std::fmin(upper, 1.0);
    }
    double slack = integer ? 1e-9 : 1e-6 * (1.0 + std::fabs(value));
    if (failure.empty() && (value < lower - slack || value > upper + slack)) {
      failure = "'" + model.columnNames[j] + "' = " + formatNumber(value) + " is outside its bounds";
    }
  }
  if (!failure.empty()) return failure;

  for (int r = 0; r < lpRowCount(model); ++r) {
    double activity = 0.0;
    double scale = std::fabs(model.rhs[r]);
    bool exact = model.rhs[r] == std::nearbyint(model.rhs[r]);
    for (int t = model.rowStart[r]; t < model.rowStart[r + 1]; ++t) {
      int j = model.termColumn[t];
      double coefficient = model.termValue[t];
      double term = coefficient * values[j];
      activity += term;
      scale = std::fmax(scale, std::fabs(term));
      exact = exact && model.kind[j] != 'C' && coefficient == std::nearbyint(coefficient);
    }
    // Integer data with integer values add up exactly below 2^53, where any violation is at
    // least 1; otherwise allow a relative error like the solver's own tolerance.
    double tolerance = (exact && scale < 9e15) ? 0.5 : 1e-6 * (1.0 + scale);
    double rhs = model.rhs[r];
    char sense = model.rowSense[r];
    bool holds = (sense == 'L') ? activity <= rhs + tolerance
               : (sense == 'G') ? activity >= rhs - tolerance
                                : std::fabs(activity - rhs) <= tolerance;
    if (!holds) {
      std::string row = "constraint " + std::to_string(r + 1);
      if (!model.rowNames[r].empty()) row += " '" + model.rowNames[r] + "'";
      const char* senseText = sense == 'L' ? "<=" : sense == 'G' ? ">=" : "=";
      return row + " is broken: left-hand side " + formatNumber(activity) + ", needs " +
             senseText + " " + formatNumber(rhs);
    }
  }

  objective = objectiveOf(model, values);
  return "";
}

std::shared_ptr<SolveResult> solveLpModel(const LpModel& model, bool presolve, bool screenOutput,
                                          const ModelKey* blockKey) {
  bool untrustworthy = false;
  std::shared_ptr<SolveResult> result;
  if (!presolve) {
    result = solveAsRead(model, false, screenOutput, untrustworthy);
  } else if (settings.warm && blockKey) {
    result = solveInBlock(model, *blockKey, screenOutput, untrustworthy);
  } else {
    result = solvePresolvedCold(model, screenOutput, untrustworthy, nullptr);
  }
  if (!untrustworthy) return result;
  // GLPK takes a binary within its integrality tolerance of 0 or 1 as integral, and a big-M
  // row then lets the solution through with its other columns off by up to M times that
  // tolerance. The other way through (with the stand-in's presolve, which tightens big-M
  // rows, or without it, GLPK's presolve on) takes a different path through branch and cut;
  // its answer is used only when it too passes the check.
  ++counters.retried;
  bool againUntrustworthy = false;
  std::shared_ptr<SolveResult> again =
      presolve ? solveAsRead(model, true, screenOutput, againUntrustworthy)
               : solvePresolvedCold(model, screenOutput, againUntrustworthy, nullptr);
  return again->hasSolution ? again : result;
}
