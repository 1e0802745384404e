/*
 * Keeps solve results in two maps and turns a result into bytes and back. The first map shares a
 * stored result as often as it is asked for; the second holds a queue per key and hands each entry
 * out once. Both key on model and presolve setting together. encodeResult and decodeResult go
 * through the fields one by one, so they must agree on order and widths.
 */
#include "solver/result_cache.h"

#include <cstring>

namespace {

// Encoded results start with this tag, so that other bytes are not taken for one.
constexpr char kResultTag[4] = {'M', 'L', 'R', '1'};

template <typename T>
void put(std::string& out, const T& value) {
  // Copies the value as it lies in memory, so writer and reader need the same byte order; callers
  // cast int and size_t values to fixed widths.
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads values of encoded results in order; once a read fails, every later one does.
class Reader {
 public:
  Reader(const std::string& bytes, size_t start) : bytes_(bytes), at_(start) {}
  template <typename T>
  bool get(T& value) {
    // The start must not lie past the end; then at_ stays within the bytes and this subtraction
    // cannot wrap around.
    if (!ok_ || bytes_.size() - at_ < sizeof value) return ok_ = false;
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return true;
  }
  bool getText(std::string& text, size_t length) {
    if (!ok_ || bytes_.size() - at_ < length) return ok_ = false;
    text.assign(bytes_, at_, length);
    at_ += length;
    return true;
  }
  size_t left() const { return bytes_.size() - at_; }
  bool atEnd() const { return ok_ && at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_;
  bool ok_ = true;
};

}  // namespace

std::shared_ptr<const SolveResult> ResultCache::find(const ModelKey& key, int presolve) const {
  auto found = results_.find(StoredKey{key, presolve});
  return found == results_.end() ? nullptr : found->second;
}

void ResultCache::store(const ModelKey& key, int presolve,
                        std::shared_ptr<const SolveResult> result) {
  results_[StoredKey{key, presolve}] = std::move(result);
}

void ResultCache::storeOneUse(const ModelKey& key, int presolve,
                              std::shared_ptr<const SolveResult> result) {
  oneUse_[StoredKey{key, presolve}].push_back(std::move(result));
}

std::shared_ptr<const SolveResult> ResultCache::takeOneUse(const ModelKey& key, int presolve) {
  auto found = oneUse_.find(StoredKey{key, presolve});
  if (found == oneUse_.end()) return nullptr;
  std::shared_ptr<const SolveResult> result = std::move(found->second.front());
  found->second.pop_front();
  // An emptied queue is removed at once, so a queue found in the map has a front to take.
  if (found->second.empty()) oneUse_.erase(found);
  return result;
}

size_t ResultCache::oneUseCount(const ModelKey& key, int presolve) const {
  auto found = oneUse_.find(StoredKey{key, presolve});
  return found == oneUse_.end() ? 0 : found->second.size();
}

std::string encodeResult(const ModelKey& key, int presolve, const SolveResult& result) {
  std::string out(kResultTag, sizeof kResultTag);
  put(out, key.hashHigh);
  put(out, key.hashLow);
  put(out, key.length);
  put(out, static_cast<int32_t>(presolve));
  put(out, static_cast<int32_t>(result.mipoptStatus));
  put(out, static_cast<uint8_t>(result.hasSolution ? 1 : 0));
  put(out, result.objective);
  put(out, static_cast<int32_t>(result.columnCount));
  put(out, static_cast<uint32_t>(result.nonzeroColumns.size()));
  for (int column : result.nonzeroColumns) put(out, static_cast<int32_t>(column));
  // The values have no count of their own, so both vectors must be equally long. Two nonzeros take
  // 2 * 4 + 2 * 8 = 24 bytes.
  for (double value : result.nonzeroValues) put(out, value);
  put(out, static_cast<uint32_t>(result.warning.size()));
  out += result.warning;
  return out;
}

bool decodeResult(const std::string& bytes, ModelKey& key, int& presolve, SolveResult& result) {
  if (bytes.size() < sizeof kResultTag || std::memcmp(bytes.data(), kResultTag, sizeof kResultTag))
    return false;
  Reader in(bytes, sizeof kResultTag);
  int32_t presolveSetting = 0;
  int32_t status = 0;
  uint8_t hasSolution = 0;
  int32_t columnCount = 0;
  uint32_t nonzeros = 0;
  if (!in.get(key.hashHigh) || !in.get(key.hashLow) || !in.get(key.length) ||
      !in.get(presolveSetting) || !in.get(status) || !in.get(hasSolution) ||
      !in.get(result.objective) || !in.get(columnCount) || !in.get(nonzeros))
    return false;
  // Each nonzero takes 12 bytes: a count beyond what is left is not a result.
  if (hasSolution > 1 || columnCount < 0 || nonzeros > static_cast<uint32_t>(columnCount) ||
      nonzeros > in.left() / 12)
    return false;
  presolve = presolveSetting;
  result.mipoptStatus = status;
  result.hasSolution = hasSolution != 0;
  result.columnCount = columnCount;
  // The count was checked before this allocation: with 30 bytes left, 30 / 12 allows 2 nonzeros
  // and a count of 3 is refused.
  result.nonzeroColumns.resize(nonzeros);
  result.nonzeroValues.resize(nonzeros);
  // Columns must rise strictly, since CPXgetx finds them by binary search. With 5 columns, 1 then
  // 3 passes, while 3 then 3, or a 5, is refused.
  for (uint32_t n = 0; n < nonzeros; ++n) {
    int32_t column = 0;
    if (!in.get(column) || column < 0 || column >= columnCount ||
        (n > 0 && column <= result.nonzeroColumns[n - 1]))
      return false;
    result.nonzeroColumns[n] = column;
  }
  for (uint32_t n = 0; n < nonzeros; ++n)
    if (!in.get(result.nonzeroValues[n])) return false;
  uint32_t warningLength = 0;
  if (!in.get(warningLength) || !in.getText(result.warning, warningLength)) return false;
  // Bytes left over after the warning text make the input invalid too.
  return in.atEnd();
}
