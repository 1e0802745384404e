/*
 * Hashes a byte range with XXH3 in one pass; two keys match only when both hash halves and the
 * length agree.
 */
#include "solver/lp/model_key.h"

#include <xxhash.h>

bool operator==(const ModelKey& a, const ModelKey& b) {
  return a.hashHigh == b.hashHigh && a.hashLow == b.hashLow && a.length == b.length;
}

ModelKey modelKey(const void* bytes, size_t length) {
  XXH128_hash_t hash = XXH3_128bits(bytes, length);
  ModelKey key;
  key.hashHigh = hash.high64;
  key.hashLow = hash.low64;
  key.length = length;
  return key;
}
