#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "solver/lp/model_key.h"
#include "solver/milp/solve_result.h"

// The answers of earlier solves of one session, by the key of the model file and the presolve
// setting; and the one-use answers solved in other processes. A forked child gets its own copy.
class ResultCache {
 public:
  // Returns the stored result of a model solved with the given presolve setting, or nullptr.
  std::shared_ptr<const SolveResult> find(const ModelKey& key, int presolve) const;
  // Stores a result for later lookups (replacing any earlier one for the same key).
  void store(const ModelKey& key, int presolve, std::shared_ptr<const SolveResult> result);
  // Number of stored results.
  size_t size() const { return results_.size(); }

  // One-use results: each is handed out by one takeOneUse of its key and then forgotten.
  void storeOneUse(const ModelKey& key, int presolve, std::shared_ptr<const SolveResult> result);
  // Returns the oldest one-use result stored for the key and forgets it; nullptr when none.
  std::shared_ptr<const SolveResult> takeOneUse(const ModelKey& key, int presolve);
  // Number of one-use results stored for the key.
  size_t oneUseCount(const ModelKey& key, int presolve) const;

 private:
  struct StoredKey {
    ModelKey model;
    int presolve;
    bool operator==(const StoredKey& other) const {
      return model == other.model && presolve == other.presolve;
    }
  };
  struct StoredKeyHash {
    size_t operator()(const StoredKey& key) const {
      return static_cast<size_t>(key.model.hashLow ^ (static_cast<uint64_t>(key.presolve) << 1));
    }
  };
  std::unordered_map<StoredKey, std::shared_ptr<const SolveResult>, StoredKeyHash> results_;
  std::unordered_map<StoredKey, std::deque<std::shared_ptr<const SolveResult>>, StoredKeyHash>
      oneUse_;
};

// The bytes of a result of the model with `key` solved with the presolve setting `presolve`, for
// another process of this program.
std::string encodeResult(const ModelKey& key, int presolve, const SolveResult& result);
// Reads bytes of encodeResult. Returns false, the outputs unspecified, when they are not such
// bytes (cut short, lengths or columns out of order).
bool decodeResult(const std::string& bytes, ModelKey& key, int& presolve, SolveResult& result);
