#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "solver/lp/model_key.h"
#include "solver/milp/solve_result.h"

// The answers of earlier solves, by the key of the model file and the presolve setting, kept for
// the rest of the process; and the one-use answers solved in other processes.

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
