#include "direct/merged_machines.h"

#include <algorithm>
#include <limits>

namespace {

// Comparisons of unions allowed per set of the limit while the largest unions are kept.
constexpr long long kComparisonsPerSet = 1024;

int lowestBit(uint64_t mask) { return __builtin_ctzll(mask); }

// Machine j pays nothing on any flow to or from it.
bool freeMachine(const PeriodProblem& problem, int j) {
  for (int k = 0; k < problem.machines; ++k)
    if (k != j && (problem.price(j, k) != 0 || problem.price(k, j) != 0)) return false;
  return true;
}

// Every set of machine j meets on its own the demand of each product it holds.
bool meetsItsDemands(const PeriodProblem& problem, const std::vector<uint64_t>& sets, int j) {
  for (uint64_t set : sets)
    for (uint64_t m = set; m != 0; m &= m - 1)
      if (problem.demand[lowestBit(m)] > problem.capacityMax[j]) return false;
  return true;
}

// A union of one set per machine so far: the union before the last machine (its index in the
// level before) and the index of the last machine's set.
struct Partial {
  uint64_t set = 0;
  int parent = -1;
  int chosen = -1;
};

}  // namespace

MergedMachines::MergedMachines(const PeriodProblem& problem,
                               std::vector<std::vector<uint64_t>>& sets, int limit) {
  if (limit <= 0) return;
  for (int j = 0; j < problem.machines; ++j)
    if (freeMachine(problem, j) && meetsItsDemands(problem, sets[j], j)) members_.push_back(j);
  if (members_.size() < 2) return;
  const size_t count = members_.size();
  const long long mostCandidates = 64LL * limit;
  long long comparisonsLeft = kComparisonsPerSet * limit;
  // Level m: the largest unions of one set each of the first m + 1 members. A union within
  // another is dropped at once: whatever the later members add, it stays within the other's.
  std::vector<std::vector<Partial>> levels(count);
  for (size_t n = 0; n < sets[members_[0]].size(); ++n)
    levels[0].push_back({sets[members_[0]][n], -1, static_cast<int>(n)});
  std::vector<Partial> candidates;
  for (size_t m = 1; m < count; ++m) {
    const std::vector<uint64_t>& own = sets[members_[m]];
    const std::vector<Partial>& before = levels[m - 1];
    if (static_cast<long long>(before.size()) * static_cast<long long>(own.size()) > mostCandidates)
      return;
    candidates.clear();
    for (size_t a = 0; a < before.size(); ++a)
      for (size_t n = 0; n < own.size(); ++n)
        candidates.push_back({before[a].set | own[n], static_cast<int>(a), static_cast<int>(n)});
    // Larger unions first: a union is within a kept one or is kept itself.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Partial& x, const Partial& y) {
      return __builtin_popcountll(x.set) > __builtin_popcountll(y.set);
    });
    std::vector<Partial>& kept = levels[m];
    for (const Partial& candidate : candidates) {
      bool within = false;
      for (const Partial& larger : kept) {
        if (--comparisonsLeft < 0) return;
        if ((candidate.set & ~larger.set) == 0) {
          within = true;
          break;
        }
      }
      if (!within) kept.push_back(candidate);
    }
    if (static_cast<long long>(kept.size()) > limit) return;
  }
  const std::vector<Partial>& last = levels[count - 1];
  unions_.reserve(last.size());
  parts_.assign(last.size() * count, 0);
  for (size_t u = 0; u < last.size(); ++u) {
    unions_.push_back(last[u].set);
    int at = static_cast<int>(u);
    for (size_t m = count; m-- > 0;) {
      const Partial& partial = levels[m][static_cast<size_t>(at)];
      parts_[u * count + m] = sets[members_[m]][static_cast<size_t>(partial.chosen)];
      at = partial.parent;
    }
  }
  first_ = members_[0];
  own_.reserve(count);
  for (int j : members_) {
    own_.push_back(std::move(sets[j]));
    sets[j] = {0};
  }
  sets[first_] = unions_;
}

std::vector<int64_t> MergedMachines::blockCapacity(const PeriodProblem& problem) const {
  std::vector<int64_t> capacity(problem.capacityMax.begin(), problem.capacityMax.end());
  if (merged()) capacity[first_] = std::numeric_limits<int32_t>::max();
  return capacity;
}

bool MergedMachines::joinIncumbent(const PeriodProblem& problem, const DirectChoice& incumbent,
                                   DirectChoice& out) {
  if (incumbent.size() != static_cast<size_t>(problem.machines)) return false;
  out = incumbent;
  joinedParts_.assign(members_.size(), 0);
  joinedUnion_ = 0;
  for (size_t m = 0; m < members_.size(); ++m) {
    const int j = members_[m];
    const uint64_t set = incumbent[j];
    out[j] = 0;
    if (set == 0) continue;
    const bool inSomeSet = std::any_of(own_[m].begin(), own_[m].end(),
                                       [&](uint64_t maximal) { return (set & ~maximal) == 0; });
    int64_t load = 0;
    for (uint64_t b = set; b != 0; b &= b - 1) load += problem.demand[lowestBit(b)];
    if (!inSomeSet || load > problem.capacityMax[j]) return false;
    joinedParts_[m] = set;
    joinedUnion_ |= set;
  }
  out[first_] = joinedUnion_;
  joined_ = true;
  return true;
}

DirectChoice MergedMachines::split(const DirectChoice& choice) const {
  DirectChoice out = choice;
  const uint64_t whole = choice[first_];
  const size_t count = members_.size();
  const uint64_t* parts = nullptr;
  if (joined_ && whole == joinedUnion_) {
    parts = joinedParts_.data();
  } else {
    // The choice's set is one of the unions; failing that (not a set the search hands back),
    // the first union that holds it, whose products only lower the cost.
    auto at = std::find(unions_.begin(), unions_.end(), whole);
    if (at == unions_.end())
      at = std::find_if(unions_.begin(), unions_.end(),
                        [&](uint64_t set) { return (whole & ~set) == 0; });
    if (at == unions_.end()) return {};
    parts = &parts_[static_cast<size_t>(at - unions_.begin()) * count];
  }
  for (size_t m = 0; m < count; ++m) out[members_[m]] = parts[m];
  return out;
}
