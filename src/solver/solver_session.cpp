/*
 * Reads model files, solves them and hands out the solutions, reusing earlier answers where it
 * can. A caller opens an environment, creates a problem in it, reads a file, runs CPXmipopt and
 * then asks for values. The read identifies the file by its bytes and, when an answer is at hand,
 * puts off parsing until something needs the model. CPXmipopt takes that answer or solves, and
 * leaves the result on the problem, where the value getters and the export find it. Handles count
 * only while they are in the session's live sets.
 */
#include "solver/solver_session.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "io/io.h"
#include "solver/lp/letter_case.h"
#include "solver/lp/lp_reader.h"
#include "solver/lp/model_key.h"
#include "solver/milp/solution_check.h"

struct StandInSession::Environment : SolverEnvironment {
  int screenOutput = 0;
  int presolve = 1;
  int threads = 0;
};

// A loaded problem is in one of two states: parsed, with the model filled and text empty, or not
// yet parsed, with the file's bytes waiting in text. ensureParsed moves it from the second to the
// first.
struct StandInSession::Problem : SolverProblem {
  const Environment* env = nullptr;
  std::string name;
  // The model read last, if any.
  bool loaded = false;
  std::string fileName;
  std::string text;  // the file's bytes while the model is not parsed yet
  bool parsed = false;
  LpModel model;
  bool keyed = false;  // key holds the identity of the file's bytes, for the result cache
  ModelKey key;
  ModelKey blockKey;  // identity of the text after the objective, once parsed
  // The outcome of the last CPXmipopt on this model.
  std::shared_ptr<const SolveResult> result;
  // A one-use answer taken by the read, given by CPXmipopt instead of a solve.
  std::shared_ptr<const SolveResult> answer;
};

namespace {

// Files above this size are refused rather than read into memory.
constexpr size_t kMaxModelFileSize = size_t(1) << 30;

using Problem = StandInSession::Problem;

void setStatus(int* status, int value) {
  if (status) *status = value;
}

// Reads the whole model file into `bytes`. Returns "" or what went wrong, in the solver's words.
std::string readModelFile(const char* path, std::string& bytes) {
  std::string reason;
  switch (readFileBounded(path, kMaxModelFileSize, bytes, reason)) {
    case FileReadStatus::ok:
      return "";
    case FileReadStatus::missing:
    case FileReadStatus::cannotOpen:
      return "cannot open the file (" + reason + ")";
    case FileReadStatus::folder:
      return "is a directory, not a model file";
    // The wording repeats kMaxModelFileSize (1 << 30 bytes is 1 GiB), so the two have to change
    // together.
    case FileReadStatus::tooLarge:
      return "the file is larger than 1 GiB";
    case FileReadStatus::readFailed:
      break;
  }
  return "cannot read the file (" + reason + ")";
}

// Forgets the model and its outcome but keeps the environment and the name, so the problem can be
// read into again.
void clearModel(Problem* lp) {
  lp->loaded = false;
  lp->fileName.clear();
  // Swapping with an empty string gives the memory back, which clear() need not do; the text may
  // be as large as the file limit.
  std::string().swap(lp->text);
  lp->parsed = false;
  lp->model = LpModel();
  lp->keyed = false;
  lp->key = ModelKey();
  lp->blockKey = ModelKey();
  lp->result.reset();
  lp->answer.reset();
}

// Parses `size` bytes into the problem's model; on a fault writes its one line.
bool parseInto(Problem* lp, const char* bytes, size_t size) {
  std::string error;
  // The parser is given the file name for its messages, so fileName must be set before this runs.
  if (!parseLpText(bytes, size, lp->fileName.c_str(), lp->model, error)) {
    reportError("%s", error.c_str());
    return false;
  }
  size_t end = lp->model.objectiveEnd;
  // Covers only the bytes from objectiveEnd on: for a 500-byte file whose objective ends at 120,
  // the last 380. Files that differ only before that point get the same blockKey.
  lp->blockKey = modelKey(bytes + end, size - end);
  lp->parsed = true;
  return true;
}

// Parses the kept bytes of a model that was answered from the cache without parsing.
bool ensureParsed(Problem* lp) {
  if (lp->parsed) return true;
  // On a fault the text is kept and parsed stays false, so a later call tries again and fails the
  // same way.
  if (!parseInto(lp, lp->text.data(), lp->text.size())) return false;
  std::string().swap(lp->text);
  return true;
}

}  // namespace

StandInSession::~StandInSession() {
  for (const SolverProblem* lp : liveProblems_) delete lp;
  for (const SolverEnvironment* env : liveEnvironments_) delete env;
}

StandInSession::Environment* StandInSession::environment(CPXENVptr env) const {
  // The pointer is looked up in the live set before anything is read through it, so a handle this
  // session does not hold is refused without being dereferenced.
  if (!env || liveEnvironments_.count(env) == 0) return nullptr;
  return static_cast<Environment*>(env);
}

StandInSession::Problem* StandInSession::problem(CPXENVptr env, CPXLPptr lp) const {
  const Environment* own = environment(env);
  if (!own || !lp || liveProblems_.count(lp) == 0) return nullptr;
  Problem* found = static_cast<Problem*>(lp);
  // Both handles may be live and still not belong together: a problem created in one environment
  // is refused when passed with another.
  return found->env == own ? found : nullptr;
}

CPXENVptr StandInSession::CPXopenCPLEX(int* status) {
  Environment* env = new (std::nothrow) Environment();
  if (!env) {
    setStatus(status, 1);
    return nullptr;
  }
  liveEnvironments_.insert(env);
  setStatus(status, 0);
  return env;
}

// Problems point to their environment instead of copying its settings, so a change here also
// applies to later reads and solves of problems that already exist.
int StandInSession::CPXsetintparam(CPXENVptr handle, int param, int value) {
  Environment* env = environment(handle);
  if (!env) return 1;
  switch (param) {
    case CPX_PARAM_SCRIND:
      if (value != 0 && value != 1) return 1;
      env->screenOutput = value;
      return 0;
    case CPX_PARAM_THREADS:
      // The solver underneath runs one thread; any count the caller allows is fine.
      if (value < 0) return 1;
      env->threads = value;
      return 0;
    case CPX_PARAM_PREIND:
      if (value != 0 && value != 1) return 1;
      env->presolve = value;
      return 0;
    default:
      return 1;
  }
}

CPXLPptr StandInSession::CPXcreateprob(CPXENVptr handle, int* status, const char* name) {
  const Environment* env = environment(handle);
  if (!env) {
    setStatus(status, 1);
    return nullptr;
  }
  Problem* lp = new (std::nothrow) Problem();
  if (!lp) {
    setStatus(status, 1);
    return nullptr;
  }
  lp->env = env;
  if (name) lp->name = name;
  liveProblems_.insert(lp);
  setStatus(status, 0);
  return lp;
}

int StandInSession::CPXreadcopyprob(CPXENVptr handle, CPXLPptr problemHandle, const char* filename,
                                    const char* filetype) {
  const char* shownName = (filename && *filename) ? filename : "(no file name)";
  Problem* lp = problem(handle, problemHandle);
  if (!lp) {
    reportError("%s: no valid solver environment and problem to read into", shownName);
    return 1;
  }
  const Environment* env = lp->env;
  // Cleared before the arguments and the file are checked, so after a failed read CPXmipopt
  // refuses to run instead of solving the previous model.
  clearModel(lp);
  if (!filename || !*filename) {
    reportError("%s: no model file named", shownName);
    return 1;
  }
  if (filetype && !equalsIgnoringCase(filetype, "LP")) {
    reportError("%s: file type '%s' is not read, only LP", filename, filetype);
    return 1;
  }
  std::string bytes;
  std::string why = readModelFile(filename, bytes);
  if (!why.empty()) {
    reportError("%s: %s", filename, why.c_str());
    return 1;
  }
  lp->fileName = filename;
  // Keyed also without the cache: an answer solved ahead, or one to export, needs the key.
  lp->key = modelKey(bytes.data(), bytes.size());
  lp->keyed = true;
  // A file solved before was read without fault then: its result stands for it, and the bytes
  // are parsed only if a column is looked up by name.
  bool answered = false;
  if (cacheEnabled_) {
    // Only tests that a result is there; CPXmipopt looks it up again. One-use answers are not
    // consulted while the cache is on.
    answered = results_.find(lp->key, env->presolve) != nullptr;
  } else {
    // The answer leaves the store here, at the read, even if the problem is never optimised. With
    // one answer held, a second read of the same bytes is parsed and solved.
    lp->answer = results_.takeOneUse(lp->key, env->presolve);
    answered = lp->answer != nullptr;
  }
  if (answered) {
    lp->text = std::move(bytes);
    lp->loaded = true;
    return 0;
  }
  if (!parseInto(lp, bytes.data(), bytes.size())) {
    // Also drops the file name and key set above, leaving the problem as if nothing had been read.
    clearModel(lp);
    return 1;
  }
  lp->loaded = true;
  return 0;
}

int StandInSession::CPXmipopt(CPXENVptr handle, CPXLPptr problemHandle) {
  Problem* lp = problem(handle, problemHandle);
  if (!lp || !lp->loaded) return 1;
  const Environment* env = lp->env;
  // Dropped first, so that if this run stops early the getters do not hand out the previous
  // solution.
  lp->result.reset();
  std::shared_ptr<const SolveResult> result;
  bool fromCache = false;
  if (lp->answer) {
    // The answer stays on the problem until the next read, so a repeated CPXmipopt gives it again.
    result = lp->answer;
    fromCache = true;
  } else if (cacheEnabled_ && lp->keyed) {
    result = results_.find(lp->key, env->presolve);
    fromCache = result != nullptr;
  }
  if (!fromCache) {
    // The model can still be unparsed here: the read found a cached result, but the cache was then
    // switched off or the presolve setting changed, so the lookup above gave nothing.
    if (!ensureParsed(lp)) return 1;
    std::shared_ptr<SolveResult> fresh =
        solveLpModel(milp_, lp->model, env->presolve != 0, env->screenOutput != 0, &lp->blockKey);
    ++stats_.solved;
    // Only runs that worked are kept: a failure to run may not repeat.
    if (cacheEnabled_ && fresh->mipoptStatus == 0 && lp->keyed) {
      // The cache gets its own shared pointer to the result, so fresh is still valid for the move
      // below.
      results_.store(lp->key, env->presolve, fresh);
    }
    result = std::move(fresh);
  } else {
    ++stats_.cached;
  }
  // The warning is part of the result, so a reused answer reports it again, under the name of the
  // file read now.
  if (!result->warning.empty()) {
    reportError("%s: %s", lp->fileName.c_str(), result->warning.c_str());
  }
  lp->result = result;
  return result->mipoptStatus;
}

int StandInSession::CPXgetobjval(CPXENVptr env, CPXLPptr problemHandle, double* objval) {
  const Problem* lp = problem(env, problemHandle);
  // A run that returned 0 may still have found no solution, so hasSolution is tested apart from
  // the result itself.
  if (!lp || !objval || !lp->result || !lp->result->hasSolution) return 1;
  *objval = lp->result->objective;
  return 0;
}

int StandInSession::CPXgetx(CPXENVptr env, CPXLPptr problemHandle, double* x, int begin, int end) {
  const Problem* lp = problem(env, problemHandle);
  if (!lp || !x || !lp->result || !lp->result->hasSolution) return 1;
  const SolveResult& result = *lp->result;
  // The range includes end. The column count comes from the result, so a model answered without
  // parsing stays unparsed.
  if (begin < 0 || end < begin || end >= result.columnCount) return 1;
  // The result lists only nonzero columns, so the range is zeroed and then filled in. For columns
  // 2 to 5 with nonzeros 7, 4 and 2 in columns 1, 3 and 5, the search starts at column 3 and x
  // becomes 0, 4, 0, 2.
  std::fill(x, x + (end - begin + 1), 0.0);
  auto first = std::lower_bound(result.nonzeroColumns.begin(), result.nonzeroColumns.end(), begin);
  for (auto it = first; it != result.nonzeroColumns.end() && *it <= end; ++it) {
    x[*it - begin] = result.nonzeroValues[static_cast<size_t>(it - result.nonzeroColumns.begin())];
  }
  return 0;
}

int StandInSession::CPXgetcolindex(CPXENVptr env, CPXLPptr problemHandle, const char* name,
                                   int* index) {
  Problem* lp = problem(env, problemHandle);
  if (!lp || !name || !index || !lp->loaded) return 1;
  // A model answered without parsing is parsed at the first such lookup; later ones reuse it.
  if (!ensureParsed(lp)) return 1;
  int found = lpColumnIndex(lp->model, name);
  if (found < 0) return 1;
  *index = found;
  return 0;
}

int StandInSession::CPXgetnumcols(CPXENVptr env, CPXLPptr problemHandle) {
  Problem* lp = problem(env, problemHandle);
  if (!lp || !lp->loaded || !ensureParsed(lp)) return 0;
  return lpColumnCount(lp->model);
}

int StandInSession::CPXfreeprob(CPXENVptr env, CPXLPptr* lp) {
  if (!lp || !problem(env, *lp)) return 1;
  liveProblems_.erase(*lp);
  delete *lp;
  *lp = nullptr;
  return 0;
}

int StandInSession::CPXcloseCPLEX(CPXENVptr* handle) {
  if (!handle) return 1;
  const Environment* env = environment(*handle);
  if (!env) return 1;
  // Problems still open in the environment go with it.
  for (auto it = liveProblems_.begin(); it != liveProblems_.end();) {
    const Problem* lp = static_cast<const Problem*>(*it);
    // Problems of other environments stay. Handles to the deleted ones leave the live set, so
    // later calls with them are refused.
    if (lp->env == env) {
      delete lp;
      it = liveProblems_.erase(it);
    } else {
      ++it;
    }
  }
  liveEnvironments_.erase(*handle);
  delete env;
  *handle = nullptr;
  return 0;
}

void StandInSession::solverSetWarmStart(bool enabled) {
  // Changes a copy of the current settings, so that the others keep their values.
  SolveSettings settings = milp_.settings();
  settings.warm = enabled;
  milp_.setSettings(settings);
}

SolverStats StandInSession::solverStats() const {
  // Repairs and retries are counted by milp_, the rest in stats_; they are joined in a copy.
  SolverStats now = stats_;
  now.repaired = milp_.counters().repaired;
  now.retried = milp_.counters().retried;
  return now;
}

int StandInSession::solverAnswersFor(const std::string& modelBytes, int presolve) {
  const ModelKey key = modelKey(modelBytes.data(), modelBytes.size());
  // A cached result is not used up by reads, hence INT_MAX. One-use answers count as 0 here
  // because a read ignores them while the cache is on.
  if (cacheEnabled_) return results_.find(key, presolve) ? INT_MAX : 0;
  const size_t held = results_.oneUseCount(key, presolve);
  return held > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(held);
}

int StandInSession::solverExportAnswer(CPXENVptr env, CPXLPptr problemHandle, std::string& answer) {
  // Emptied before any check, so each failure leaves no old bytes behind.
  answer.clear();
  const Problem* lp = problem(env, problemHandle);
  if (!lp || !lp->keyed || !lp->result || lp->result->mipoptStatus != 0) return 1;
  answer = encodeResult(lp->key, lp->env->presolve, *lp->result);
  return 0;
}

int StandInSession::solverCheckValues(CPXENVptr env, CPXLPptr problemHandle, const double* x,
                                      int count, double* objval, std::string& failure) {
  failure.clear();
  Problem* lp = problem(env, problemHandle);
  if (!lp || !lp->loaded) {
    failure = "no model read into the problem";
    return 1;
  }
  if (!ensureParsed(lp)) {
    failure = "the model could not be read again";
    return 1;
  }
  const int columns = lpColumnCount(lp->model);
  // A null x counts as no values: for 3 columns the message says 0 values were given.
  if (!x || count != columns) {
    failure = std::to_string(x ? count : 0) + " values given for the " + std::to_string(columns) +
              " columns of the model";
    return 1;
  }
  std::vector<double> values(x, x + count);
  // The objective is collected here and copied out only after the check passes, which leaves
  // *objval untouched on failure.
  double objective = 0.0;
  failure = checkLpSolution(lp->model, values, objective);
  if (!failure.empty()) return 1;
  if (objval) *objval = objective;
  return 0;
}

int StandInSession::solverImportAnswer(const std::string& modelBytes, const std::string& answer) {
  auto result = std::make_shared<SolveResult>();
  ModelKey key;
  int presolve = 0;
  // Decoding fills only local variables, so a refused answer changes nothing in the session.
  if (!decodeResult(answer, key, presolve, *result)) return 1;
  // Only runs that worked are answers, as only they are kept in the cache.
  if (result->mipoptStatus != 0 || !(key == modelKey(modelBytes.data(), modelBytes.size())))
    return 1;
  // Makes the same choice as CPXreadcopyprob, which looks only in the cache when it is on and only
  // among the one-use answers when it is off.
  if (cacheEnabled_) {
    results_.store(key, presolve, std::move(result));
  } else {
    results_.storeOneUse(key, presolve, std::move(result));
  }
  ++stats_.ahead;
  return 0;
}
