#include "solver/result_cache.h"

#include <unordered_map>

#include <xxhash.h>

namespace {

struct StoredKey {
  ModelKey model;
  int presolve;
  bool operator==(const StoredKey& other) const {
    return model.hashHigh == other.model.hashHigh && model.hashLow == other.model.hashLow &&
           model.length == other.model.length && presolve == other.presolve;
  }
};

struct StoredKeyHash {
  size_t operator()(const StoredKey& key) const {
    return static_cast<size_t>(key.model.hashLow ^ (static_cast<uint64_t>(key.presolve) << 1));
  }
};

// Lives for the whole process; a forked child gets its own copy.
std::unordered_map<StoredKey, std::shared_ptr<const SolveResult>, StoredKeyHash>& results() {
  static std::unordered_map<StoredKey, std::shared_ptr<const SolveResult>, StoredKeyHash> map;
  return map;
}

}  // namespace

ModelKey modelKey(const void* bytes, size_t length) {
  XXH128_hash_t hash = XXH3_128bits(bytes, length);
  ModelKey key;
  key.hashHigh = hash.high64;
  key.hashLow = hash.low64;
  key.length = length;
  return key;
}

std::shared_ptr<const SolveResult> findResult(const ModelKey& key, int presolve) {
  auto found = results().find(StoredKey{key, presolve});
  return found == results().end() ? nullptr : found->second;
}

void storeResult(const ModelKey& key, int presolve, std::shared_ptr<const SolveResult> result) {
  results()[StoredKey{key, presolve}] = std::move(result);
}

size_t storedResultCount() { return results().size(); }
