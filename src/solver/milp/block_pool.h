#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_set>
#include <vector>

#include "solver/glpk/kept_problem.h"
#include "solver/lp/lp_model.h"
#include "solver/lp/model_key.h"
#include "solver/presolve/presolve.h"

// The constraint blocks kept for warm solves, with the earlier solutions of each (internal to
// src/solver/milp).

namespace milp_detail {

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
  std::vector<PoolSolution> pool;  // a ring of at most 512 (kMaxPoolSolutions)
  size_t poolNext = 0;
  std::unordered_set<uint64_t> poolHashes;
  std::vector<PoolSolution> pending;  // solutions found before the block was built
  std::vector<char> costly;           // per block column: a model of the block had a cost on it
  bool largeNumbers = false;          // the presolved rows hold a number above 1e6

  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { releaseKeptProblem(kept); }
};

// The blocks kept, most recently used first; a few of them, the least recently used goes first.
class BlockPool {
 public:
  // The block with `key`, made the most recently used; nullptr when none is kept.
  Block* find(const ModelKey& key);
  // A new empty block with `key`, the most recently used; the least recently used goes when
  // there are more than a few.
  Block* add(const ModelKey& key);
  // Forgets every block (their GLPK problems included).
  void clear() { blocks_.clear(); }

 private:
  std::list<std::unique_ptr<Block>> blocks_;
};

// Every column of the model is named after its objective, so that the block holds them all.
bool hasBlockColumnsOnly(const LpModel& model);

// The model's objective by block column.
std::vector<double> blockObjective(const LpModel& model);

// An earlier solution of the block of `model` from the model's `values` (one per column).
PoolSolution poolSolution(const LpModel& model, const std::vector<double>& values);

// Adds a solution to the block's pool (kept for the block's build until it is built); one
// already held, or one that breaks the block's reduced rows, is left out.
void addToPool(Block& block, PoolSolution solution);

// Whether the block's presolve allows a cost wherever the model has one.
bool coversCosts(const Block& block, const LpModel& model);

// The block's rows, bounds and kinds from one of its models, and their presolve, which may
// eliminate only columns without a cost in every model of the block seen so far. Built again
// (kept problem and earlier solutions checked anew) when a model has a cost elsewhere.
void buildBlock(Block& block, const LpModel& model);

// The cheapest earlier solution of the block under `objective` (reduced columns), as reduced
// values. Returns false when there is none.
bool cheapestEarlierSolution(const Block& block, const std::vector<double>& objective,
                             std::vector<double>& incumbent, double& incumbentObjective);

}  // namespace milp_detail
