/*
 * Keeps a short list of constraint blocks in order of use and moves data between three column
 * numberings: the model's, the block's and the presolve's reduced one. Solutions are stored as
 * nonzeros by block column, so they outlive a rebuild that changes the reduced columns. They wait
 * unchecked in a block until buildBlock has presolved it; from then on addToPool tests each
 * against the reduced rows before it enters the ring that cheapestEarlierSolution searches.
 */
#include "solver/milp/block_pool.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "solver/milp/presolved_run.h"

namespace milp_detail {

namespace {

// A few blocks: a run of period models has three, the final report one more.
constexpr size_t kMaxKeptBlocks = 4;
// Earlier solutions kept per block; the oldest goes first.
constexpr size_t kMaxPoolSolutions = 512;
// An earlier solution is handed to branch and cut only when it holds the block's reduced rows
// and bounds this closely (relative), well inside GLPK's own feasibility tolerance.
constexpr double kIncumbentTolerance = 1e-9;

// The solution's values on the reduced columns of the block.
std::vector<double> reducedValuesOf(const Block& block, const PoolSolution& solution) {
  std::vector<double> reduced(block.presolved.originalColumn.size(), 0.0);
  for (size_t n = 0; n < solution.columns.size(); ++n) {
    // A negative entry marks a column the presolve eliminated, whose value is dropped; reduced
    // columns the solution does not list stay 0.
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
    // The tolerance grows with the largest term, not with the sum, because large terms can cancel:
    // terms of 1e6 and -1e6 with a right side of 0 allow about 1e-3.
    double scale = std::fabs(reduced.rhs[r]);
    for (int t = reduced.rowStart[r]; t < reduced.rowStart[r + 1]; ++t) {
      double term = reduced.termValue[t] * x[static_cast<size_t>(reduced.termColumn[t])];
      activity += term;
      scale = std::fmax(scale, std::fabs(term));
    }
    double tolerance = kIncumbentTolerance * (1.0 + scale);
    char sense = reduced.rowSense[r];
    // A sense other than 'G' and 'L' takes both tests, so an equality row is held from both sides.
    if (sense != 'G' && activity > reduced.rhs[r] + tolerance) return false;
    if (sense != 'L' && activity < reduced.rhs[r] - tolerance) return false;
  }
  return true;
}

}  // namespace

Block* BlockPool::find(const ModelKey& key) {
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
    if ((*it)->key == key) {
      // Splicing relinks the node without moving the block, so pointers to it handed out earlier
      // stay valid.
      blocks_.splice(blocks_.begin(), blocks_, it);
      return blocks_.front().get();
    }
  }
  return nullptr;
}

Block* BlockPool::add(const ModelKey& key) {
  auto block = std::make_unique<Block>();
  block->key = key;
  // New blocks enter at the front and eviction takes from the back, so the block just added
  // survives, while pointers to an evicted one dangle.
  blocks_.push_front(std::move(block));
  while (blocks_.size() > kMaxKeptBlocks) blocks_.pop_back();
  return blocks_.front().get();
}

bool hasBlockColumnsOnly(const LpModel& model) {
  return model.blockColumnCount == lpColumnCount(model);
}

std::vector<double> blockObjective(const LpModel& model) {
  std::vector<double> objective(model.objective.size());
  for (size_t j = 0; j < objective.size(); ++j) {
    // With blockColumn {2, 0, 1}, the objective {5, 0, 7} becomes {0, 7, 5}.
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
    // Negative zero compares equal to 0.0 and is skipped too, so it cannot change the hash.
    if (byBlock[c] == 0.0) continue;
    solution.columns.push_back(static_cast<int>(c));
    solution.values.push_back(byBlock[c]);
    uint64_t bits = 0;
    std::memcpy(&bits, &byBlock[c], sizeof bits);
    // Hashing in block column order gives the same solution the same hash however its model orders
    // the columns; values count by their exact bits.
    hash = (hash ^ c) * 1099511628211ull;
    hash = (hash ^ bits) * 1099511628211ull;
  }
  solution.hash = hash;
  return solution;
}

void addToPool(Block& block, PoolSolution solution) {
  if (!block.built) {
    // There are no reduced rows to check against yet; once 512 solutions wait, further ones are
    // dropped rather than replacing older ones.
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
  // In a full ring poolNext is the slot to overwrite. Its hash must go first, or that solution
  // would be refused as a duplicate if found again. After slot 511 the index returns to 0.
  block.poolHashes.erase(block.pool[block.poolNext].hash);
  block.pool[block.poolNext] = std::move(solution);
  block.poolNext = (block.poolNext + 1) % kMaxPoolSolutions;
}

bool coversCosts(const Block& block, const LpModel& model) {
  for (size_t j = 0; j < model.objective.size(); ++j) {
    // Needs a built block, since buildBlock sizes costly. Only a cost on an unmarked column fails;
    // a marked column without a cost here is fine.
    if (model.objective[j] != 0.0 && !block.costly[static_cast<size_t>(model.blockColumn[j])]) {
      return false;
    }
  }
  return true;
}

void buildBlock(Block& block, const LpModel& model) {
  int columns = lpColumnCount(model);
  // Resizing keeps the marks of earlier builds: if one model had a cost on column 3 and this one
  // has it on column 5, both stay marked.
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
    // Terms keep their positions and only their column numbers change, so the copied rowStart
    // still fits.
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
  // Without this the block's destructor would release the same problem again.
  block.kept = nullptr;
  // Both lists are moved out first because addToPool refills the pool. The hashes must be cleared
  // as well, or the pool's former solutions would all be refused as duplicates.
  std::vector<PoolSolution> earlier = std::move(block.pending);
  for (PoolSolution& solution : block.pool) earlier.push_back(std::move(solution));
  block.pending.clear();
  block.pool.clear();
  block.poolHashes.clear();
  block.poolNext = 0;
  for (PoolSolution& solution : earlier) addToPool(block, std::move(solution));
}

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
    // On a tie the solution nearer the front of the pool stays. The value sums reduced columns
    // only, without any constant for eliminated ones.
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

}  // namespace milp_detail
