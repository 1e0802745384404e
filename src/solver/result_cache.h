#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What one solve of a model gave: everything CPXmipopt, CPXgetobjval and CPXgetx hand out.
struct SolveResult {
  int mipoptStatus = 0;      // the return value of CPXmipopt
  bool hasSolution = false;  // a checked solution is available
  double objective = 0.0;    // objective value of that solution
  int columnCount = 0;
  // The nonzero values of the solution, by ascending column.
  std::vector<int> nonzeroColumns;
  std::vector<double> nonzeroValues;
  // The line the solve wrote on standard error after "FILE: " (empty when none).
  std::string warning;
};

// Identity of a model file: a 128-bit hash of its exact bytes and their length.
struct ModelKey {
  uint64_t hashHigh = 0;
  uint64_t hashLow = 0;
  uint64_t length = 0;
};

// Returns the key of `length` bytes.
ModelKey modelKey(const void* bytes, size_t length);

// Returns the stored result of a model solved with the given presolve setting, or nullptr.
std::shared_ptr<const SolveResult> findResult(const ModelKey& key, int presolve);

// Stores a result for later lookups (replacing any earlier one for the same key).
void storeResult(const ModelKey& key, int presolve, std::shared_ptr<const SolveResult> result);

// Number of stored results.
size_t storedResultCount();

// One-use results: each is handed out by one takeOneUseResult of its key and then forgotten.
void storeOneUseResult(const ModelKey& key, int presolve,
                       std::shared_ptr<const SolveResult> result);
// Returns the oldest one-use result stored for the key and forgets it; nullptr when none.
std::shared_ptr<const SolveResult> takeOneUseResult(const ModelKey& key, int presolve);
// Number of one-use results stored for the key.
size_t oneUseResultCount(const ModelKey& key, int presolve);

// The bytes of a result of the model with `key` solved with the presolve setting `presolve`, for
// another process of this program.
std::string encodeResult(const ModelKey& key, int presolve, const SolveResult& result);
// Reads bytes of encodeResult. Returns false, the outputs unspecified, when they are not such
// bytes (cut short, lengths or columns out of order).
bool decodeResult(const std::string& bytes, ModelKey& key, int& presolve, SolveResult& result);

bool operator==(const ModelKey& a, const ModelKey& b);
