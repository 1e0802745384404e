/*
 * Implements the solver calls without solving anything, keeping all shared state in one global,
 * `fakeSolver`. Opening an environment fixes the answer its later steps follow: creating a
 * problem, reading the model, optimising and fetching the objective. Reading stores a hash of the
 * file's bytes in the problem, from which a hashed answer makes its objective. Column values
 * instead come from a map by name, so a column has to be looked up before its value can be
 * fetched.
 */
#include "support/fake_solver.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "solver/solver.h"

struct SolverEnvironment {
  // Copied when the environment opens, so changing the script afterwards does not alter an open
  // environment.
  FakeAnswer answer;
};
struct SolverProblem {
  std::vector<std::string> columns;  // by index, as looked up
  bool read = false;
  int32_t hashedValue = 0;
};

FakeSolver fakeSolver;

namespace {
// The hook runs before the call is stored, so it sees `calls` without the current one, and it runs
// even when recording is off.
void record(const std::string& call) {
  if (fakeSolver.hook) fakeSolver.hook(call);
  if (fakeSolver.recording) fakeSolver.calls.push_back(call);
}
}  // namespace

// The open counts restart at 0 too: an environment opened before a reset and closed after it takes
// `openEnvironments` to -1.
void resetFakeSolver(std::vector<FakeAnswer> script) {
  fakeSolver = FakeSolver{};
  fakeSolver.script = std::move(script);
}

// These strings must match, character for character, what the functions below pass to record().
std::vector<std::string> successfulSolveCalls() {
  return {"CPXopenCPLEX",
          "CPXsetintparam 1035 0",
          "CPXsetintparam 1067 0",
          "CPXsetintparam 1030 1",
          "CPXcreateprob model.lp",
          "CPXreadcopyprob model.lp null",
          "CPXmipopt",
          "CPXgetobjval",
          "CPXfreeprob",
          "CPXcloseCPLEX"};
}

// Names whose lookup failed are included, since a call is recorded before it is checked; with
// recording off the list is empty.
std::vector<std::string> lookedUpNames() {
  std::vector<std::string> names;
  const std::string prefix = "CPXgetcolindex ";
  for (const std::string& call : fakeSolver.calls)
    if (call.rfind(prefix, 0) == 0) names.push_back(call.substr(prefix.size()));
  return names;
}

int32_t hashedModelValue(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  // Unsigned, so that bytes above 127 are not sign-extended before the xor.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return static_cast<int32_t>(hash % 1000003);
}

FakeAnswer answerWithObjective(double objective) {
  FakeAnswer answer;
  answer.objective = objective;
  return answer;
}

CPXENVptr CPXopenCPLEX(int* status) {
  record("CPXopenCPLEX");
  // Counted before the failure check, so a failed open uses up its script entry too. With two
  // entries, opens 0 and 1 take them and open 2 gets `answer`.
  const size_t n = fakeSolver.environmentsOpened++;
  const FakeAnswer answer = n < fakeSolver.script.size() ? fakeSolver.script[n] : fakeSolver.answer;
  if (answer.openFails) {
    *status = 1;
    return nullptr;
  }
  *status = 0;
  ++fakeSolver.openEnvironments;
  return new SolverEnvironment{answer};
}

int CPXsetintparam(CPXENVptr env, int param, int value) {
  record("CPXsetintparam " + std::to_string(param) + " " + std::to_string(value));
  return env == nullptr ? 1 : 0;
}

CPXLPptr CPXcreateprob(CPXENVptr env, int* status, const char* name) {
  record(std::string("CPXcreateprob ") + (name != nullptr ? name : "null"));
  if (env == nullptr || env->answer.createFails) {
    *status = 1;
    return nullptr;
  }
  *status = 0;
  ++fakeSolver.openProblems;
  return new SolverProblem{};
}

int CPXreadcopyprob(CPXENVptr env, CPXLPptr lp, const char* filename, const char* filetype) {
  record(std::string("CPXreadcopyprob ") + (filename != nullptr ? filename : "null") + " " +
         (filetype != nullptr ? filetype : "null"));
  std::ifstream in(filename != nullptr ? filename : "", std::ios::binary);
  // Reading through the buffer iterators leaves the stream's state alone, so `!in` below is true
  // only when the file could not be opened. In that case an empty text is still added to
  // `modelsRead`.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (fakeSolver.recording) fakeSolver.modelsRead.push_back(text);
  if (env == nullptr || lp == nullptr || !in) return 1;
  lp->hashedValue = hashedModelValue(text);
  lp->read = env->answer.readStatus == 0;
  return env->answer.readStatus;
}

int CPXmipopt(CPXENVptr env, CPXLPptr lp) {
  record("CPXmipopt");
  if (env == nullptr || lp == nullptr) return 1;
  const FakeAnswer& answer = env->answer;
  // The default `killOnValue` of -1 matches no model, as hashes are never negative.
  if (answer.hashed && lp->read && lp->hashedValue == fakeSolver.killOnValue)
    kill(getpid(), SIGKILL);
  if (answer.solveMilliseconds > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(answer.solveMilliseconds));
  if (answer.mipoptStatus == 0) ++fakeSolver.solved;
  return answer.mipoptStatus;
}

int CPXgetobjval(CPXENVptr env, CPXLPptr lp, double* objval) {
  record("CPXgetobjval");
  if (env == nullptr || lp == nullptr) return 1;
  const FakeAnswer& answer = env->answer;
  if (answer.objectiveStatus != 0) return answer.objectiveStatus;
  if (!answer.hashed) {
    *objval = answer.objective;
    return 0;
  }
  // A hash of 12 gives 12.75.
  if (!lp->read || fakeSolver.noSolutionValues.count(lp->hashedValue) != 0) return 1;
  *objval = lp->hashedValue + 0.75;
  return 0;
}

int CPXgetx(CPXENVptr, CPXLPptr lp, double* x, int begin, int end) {
  record("CPXgetx " + std::to_string(begin) + " " + std::to_string(end));
  // Only one column is served per call, with `begin` equal to `end`: after three lookups, 2 is
  // accepted and 3 fails.
  if (!fakeSolver.solutionAvailable || lp == nullptr || begin != end || begin < 0 ||
      begin >= static_cast<int>(lp->columns.size()))
    return 1;
  const auto value = fakeSolver.values.find(lp->columns[begin]);
  *x = value == fakeSolver.values.end() ? 0.0 : value->second;
  return 0;
}

int CPXgetcolindex(CPXENVptr, CPXLPptr lp, const char* name, int* index) {
  record(std::string("CPXgetcolindex ") + (name != nullptr ? name : "null"));
  if (lp == nullptr || name == nullptr || fakeSolver.missingNames.count(name) != 0) return 1;
  // Each successful lookup adds a column, even for a repeated name: looking up one name twice
  // gives 0 and 1, both with the same value.
  lp->columns.emplace_back(name);
  *index = static_cast<int>(lp->columns.size()) - 1;
  return 0;
}

// The columns looked up so far: the fake reads no model.
int CPXgetnumcols(CPXENVptr, CPXLPptr lp) {
  record("CPXgetnumcols");
  return lp == nullptr ? 0 : static_cast<int>(lp->columns.size());
}

// Values are taken as they are: the fake holds no rows to check them against.
int solverCheckValues(CPXENVptr, CPXLPptr lp, const double*, int count, double* objval,
                      std::string& failure) {
  record("solverCheckValues " + std::to_string(count));
  failure.clear();
  if (lp == nullptr) {
    failure = "no model read into the problem";
    return 1;
  }
  // Taken from the global `answer`, not from the environment's scripted one.
  if (objval != nullptr) *objval = fakeSolver.answer.objective;
  return 0;
}

int CPXfreeprob(CPXENVptr, CPXLPptr* lp) {
  record("CPXfreeprob");
  // The handle is nulled after deletion, so a second call returns 1 and leaves the count alone.
  if (lp == nullptr || *lp == nullptr) return 1;
  delete *lp;
  *lp = nullptr;
  --fakeSolver.openProblems;
  return 0;
}

int CPXcloseCPLEX(CPXENVptr* env) {
  record("CPXcloseCPLEX");
  if (env == nullptr || *env == nullptr) return 1;
  delete *env;
  *env = nullptr;
  --fakeSolver.openEnvironments;
  return 0;
}

void solverSetCacheEnabled(bool enabled) {
  record(std::string("solverSetCacheEnabled ") + (enabled ? "true" : "false"));
  fakeSolver.cacheEnabled = enabled;
}

// Neither recorded nor passed to the hook, so asking leaves the call list unchanged.
bool solverCacheEnabled() { return fakeSolver.cacheEnabled; }

// The fake holds no answers and gives none: every model is solved where it is read.
int solverAnswersFor(const std::string&, int) { return 0; }
int solverExportAnswer(CPXENVptr, CPXLPptr, std::string& answer) {
  answer.clear();
  return 1;
}
int solverImportAnswer(const std::string&, const std::string&) { return 1; }

SolverStats solverStats() { return SolverStats{fakeSolver.solved, 0}; }
