/*
 * Plays the CPLEX calls for tests without solving anything, and logs the calls as text that a test
 * can compare. Opening an environment copies one FakeAnswer into it, and creating, reading,
 * solving and asking for the objective then follow that copy. The objective is either a fixed
 * number or one derived from the text of the model file read. Column names gather in the problem
 * as they are looked up, and the values of a solution are found by those names. The counters of
 * open environments and problems go up on success and down on release, so both return to zero when
 * a caller cleans up.
 */
#include "support/fake_solver.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

struct FakeEnvironment : SolverEnvironment {
  explicit FakeEnvironment(const FakeAnswer& given) : answer(given) {}
  FakeAnswer answer;
};
struct FakeProblem : SolverProblem {
  std::vector<std::string> columns;  // by index, as looked up
  bool read = false;
  // Set even when the scripted read status is a failure, so it counts only together with read.
  int32_t hashedValue = 0;
};

// The fake's own handles; it is given no others.
FakeEnvironment* fakeEnvironment(CPXENVptr env) { return static_cast<FakeEnvironment*>(env); }
FakeProblem* fakeProblem(CPXLPptr lp) { return static_cast<FakeProblem*>(lp); }

}  // namespace

FakeSolver::~FakeSolver() = default;

// The hook runs first, so it sees calls without the current one, and it runs even while recording
// is off.
void FakeSolver::record(const std::string& call) {
  if (hook) hook(call);
  if (recording) calls.push_back(call);
}

// Call it with no environment or problem open: the counters restart at zero, and a later release
// of an old handle would take them to -1.
void FakeSolver::reset(std::vector<FakeAnswer> newScript) {
  script = std::move(newScript);
  answer = FakeAnswer{};
  solutionAvailable = true;
  values.clear();
  missingNames.clear();
  noSolutionValues.clear();
  // Matches no model, since hashed values are never negative.
  killOnValue = -1;
  hook = nullptr;
  recording = true;
  calls.clear();
  modelsRead.clear();
  environmentsOpened = 0;
  openEnvironments = 0;
  openProblems = 0;
  solved = 0;
}

// The texts must equal what record() receives, character for character and in this order.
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

std::vector<std::string> lookedUpNames(const FakeSolver& fake) {
  std::vector<std::string> names;
  const std::string prefix = "CPXgetcolindex ";
  // Names come in call order with repeats, including lookups that failed, because a call is
  // recorded before it is checked.
  for (const std::string& call : fake.calls)
    if (call.rfind(prefix, 0) == 0) names.push_back(call.substr(prefix.size()));
  return names;
}

int32_t hashedModelValue(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  // Unsigned, so that a byte above 127 is not sign-extended into the upper bits of the hash.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // The remainder lies in 0 to 1000002, which fits an int32_t.
  return static_cast<int32_t>(hash % 1000003);
}

FakeAnswer answerWithObjective(double objective) {
  FakeAnswer answer;
  answer.objective = objective;
  return answer;
}

CPXENVptr FakeSolver::CPXopenCPLEX(int* status) {
  record("CPXopenCPLEX");
  // Failed openings use up a script entry too. With a script of two, the third opening takes
  // answer.
  const size_t n = environmentsOpened++;
  const FakeAnswer given = n < script.size() ? script[n] : answer;
  if (given.openFails) {
    *status = 1;
    return nullptr;
  }
  *status = 0;
  ++openEnvironments;
  return new FakeEnvironment(given);
}

int FakeSolver::CPXsetintparam(CPXENVptr env, int param, int value) {
  record("CPXsetintparam " + std::to_string(param) + " " + std::to_string(value));
  return env == nullptr ? 1 : 0;
}

CPXLPptr FakeSolver::CPXcreateprob(CPXENVptr env, int* status, const char* name) {
  record(std::string("CPXcreateprob ") + (name != nullptr ? name : "null"));
  if (env == nullptr || fakeEnvironment(env)->answer.createFails) {
    *status = 1;
    return nullptr;
  }
  *status = 0;
  ++openProblems;
  return new FakeProblem();
}

int FakeSolver::CPXreadcopyprob(CPXENVptr env, CPXLPptr lp, const char* filename,
                                const char* filetype) {
  record(std::string("CPXreadcopyprob ") + (filename != nullptr ? filename : "null") + " " +
         (filetype != nullptr ? filetype : "null"));
  std::ifstream in(filename != nullptr ? filename : "", std::ios::binary);
  // Reading through the buffer leaves the stream's state alone, so the test of the stream below
  // fails only when the file did not open; an empty file counts as read.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (recording) modelsRead.push_back(text);
  if (env == nullptr || lp == nullptr || !in) return 1;
  fakeProblem(lp)->hashedValue = hashedModelValue(text);
  fakeProblem(lp)->read = fakeEnvironment(env)->answer.readStatus == 0;
  return fakeEnvironment(env)->answer.readStatus;
}

int FakeSolver::CPXmipopt(CPXENVptr env, CPXLPptr lp) {
  record("CPXmipopt");
  if (env == nullptr || lp == nullptr) return 1;
  const FakeAnswer& given = fakeEnvironment(env)->answer;
  // SIGKILL cannot be caught: the process ends here with no destructors run and no buffers
  // flushed.
  if (given.hashed && fakeProblem(lp)->read && fakeProblem(lp)->hashedValue == killOnValue)
    kill(getpid(), SIGKILL);
  // The wait comes before the status is returned, so a failing solve takes its time too.
  if (given.solveMilliseconds > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(given.solveMilliseconds));
  if (given.mipoptStatus == 0) ++solved;
  return given.mipoptStatus;
}

int FakeSolver::CPXgetobjval(CPXENVptr env, CPXLPptr lp, double* objval) {
  record("CPXgetobjval");
  if (env == nullptr || lp == nullptr) return 1;
  const FakeAnswer& given = fakeEnvironment(env)->answer;
  if (given.objectiveStatus != 0) return given.objectiveStatus;
  if (!given.hashed) {
    *objval = given.objective;
    return 0;
  }
  // A hashed value of 41 gives the objective 41.75; on failure the caller's number stays
  // untouched.
  if (!fakeProblem(lp)->read || noSolutionValues.count(fakeProblem(lp)->hashedValue) != 0) return 1;
  *objval = fakeProblem(lp)->hashedValue + 0.75;
  return 0;
}

// Gives one column per call, so begin must equal end and be an index that CPXgetcolindex handed
// out. A name without an entry in values reads as 0.
int FakeSolver::CPXgetx(CPXENVptr, CPXLPptr lp, double* x, int begin, int end) {
  record("CPXgetx " + std::to_string(begin) + " " + std::to_string(end));
  if (!solutionAvailable || lp == nullptr || begin != end || begin < 0 ||
      begin >= static_cast<int>(fakeProblem(lp)->columns.size()))
    return 1;
  const auto value = values.find(fakeProblem(lp)->columns[begin]);
  *x = value == values.end() ? 0.0 : value->second;
  return 0;
}

int FakeSolver::CPXgetcolindex(CPXENVptr, CPXLPptr lp, const char* name, int* index) {
  record(std::string("CPXgetcolindex ") + (name != nullptr ? name : "null"));
  if (lp == nullptr || name == nullptr || missingNames.count(name) != 0) return 1;
  // Each lookup adds a column, even for a known name: looking up a, b, a gives 0, 1, 2, and both 0
  // and 2 lead to the value of a.
  fakeProblem(lp)->columns.emplace_back(name);
  *index = static_cast<int>(fakeProblem(lp)->columns.size()) - 1;
  return 0;
}

// The columns looked up so far: the fake reads no model.
int FakeSolver::CPXgetnumcols(CPXENVptr, CPXLPptr lp) {
  record("CPXgetnumcols");
  return lp == nullptr ? 0 : static_cast<int>(fakeProblem(lp)->columns.size());
}

// Values are taken as they are: the fake holds no rows to check them against.
int FakeSolver::solverCheckValues(CPXENVptr, CPXLPptr lp, const double*, int count, double* objval,
                                  std::string& failure) {
  record("solverCheckValues " + std::to_string(count));
  failure.clear();
  if (lp == nullptr) {
    failure = "no model read into the problem";
    return 1;
  }
  // Comes from the fake's current answer, not from the copy the environment took when it opened.
  if (objval != nullptr) *objval = answer.objective;
  return 0;
}

// Clears the caller's handle, so a second call with it returns 1 and leaves the counter alone.
int FakeSolver::CPXfreeprob(CPXENVptr, CPXLPptr* lp) {
  record("CPXfreeprob");
  if (lp == nullptr || *lp == nullptr) return 1;
  delete *lp;
  *lp = nullptr;
  --openProblems;
  return 0;
}

int FakeSolver::CPXcloseCPLEX(CPXENVptr* env) {
  record("CPXcloseCPLEX");
  if (env == nullptr || *env == nullptr) return 1;
  delete *env;
  *env = nullptr;
  --openEnvironments;
  return 0;
}

// A setting of the session, not a call of the library: not recorded.
void FakeSolver::solverSetCacheEnabled(bool enabled) { cacheEnabled = enabled; }

// The fake holds no answers and gives none: every model is solved where it is read.
int FakeSolver::solverAnswersFor(const std::string&, int) { return 0; }

int FakeSolver::solverExportAnswer(CPXENVptr, CPXLPptr, std::string& exported) {
  exported.clear();
  return 1;
}
int FakeSolver::solverImportAnswer(const std::string&, const std::string&) { return 1; }
