#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "eval/eval_parts.h"
#include "eval/evaluate.h"
#include "io/io.h"
#include "model/model_writer.h"
#include "solver/solver.h"
#include "workers/workers.h"

// A worker is given a plan and a period, writes that period's "model.lp" in its own folder with
// the program's own writer, solves it as every evaluation does (solveModelFile) and sends back
// the solver's answer, which names the exact bytes it solved. The parent takes the answer in for
// the text it built of the same plan and period: the solver refuses an answer whose bytes differ.

namespace {

// A worker that holds one model this long is taken for hung: it is ended and replaced, and the
// evaluation solves the model itself. Far beyond the slowest period model (well under a second
// on the bundled example), so that a slow model is not solved twice.
constexpr double kModelSeconds = 300.0;

// Test hook: with MLAYOUT_TEST_WORKER_TASKS=K in the environment every worker ends itself
// (exit status 3) when it is handed its model number K + 1, as a worker that dies mid-run.
constexpr const char* kWorkerTasksVariable = "MLAYOUT_TEST_WORKER_TASKS";
constexpr int kWorkerHookExitStatus = 3;

// A task: the 18 machine numbers of the plan, period 0 first, then the period, one byte each.
constexpr size_t kTaskBytes = kPeriods * kMachines + 1;

// A period model is the objective of the plan's row in that period, written from that row alone,
// followed by the period's constraint text, the same for every plan: the row and the period name
// the model. The code of a row with machine numbers 0..5 and its period.
constexpr int kModelCodes = kPeriods * 46656;  // 6^6 rows per period
int modelCode(const PlanRow& row, int period) {
  int code = period;
  for (int machine : row) code = code * kMachines + machine;
  return code;
}

struct AheadState {
  int workers = 0;  // the pool's size; 0: every model is solved in this process
  bool running = false;
  WorkerPool pool;
  // With the result cache on, the models that it answers, by code: the cache keeps what it
  // holds for the run, so a group builds and hashes only the models it has to solve.
  std::vector<bool> answered = std::vector<bool>(kModelCodes, false);
  // The number of needed models of the running batch; those after them are spare.
  size_t batchNeeded = 0;
};

AheadState& ahead() {
  static AheadState state;
  return state;
}

std::string taskBytes(const LayoutPlan& plan, int period) {
  std::string task;
  task.reserve(kTaskBytes);
  for (const PlanRow& row : plan)
    for (int machine : row) task += static_cast<char>(machine);
  task += static_cast<char>(period);
  return task;
}

bool readTask(const std::string& task, LayoutPlan& plan, int& period) {
  if (task.size() != kTaskBytes) return false;
  size_t at = 0;
  for (PlanRow& row : plan)
    for (int& machine : row) machine = static_cast<unsigned char>(task[at++]);
  period = static_cast<unsigned char>(task[at]);
  return period < kPeriods && hasMachineNumbersOnly(plan);
}

// The code of a task's model; -1 when the bytes are not a task.
int modelCodeOf(const std::string& task) {
  LayoutPlan plan{};
  int period = 0;
  return readTask(task, plan, period) ? modelCode(plan[period], period) : -1;
}

// Once per worker, before its first model.
void prepareWorker(long& tasksLeft) {
  // What a solve writes on standard error the evaluation writes again when it reads the model:
  // a worker says nothing, so that the output does not depend on the number of workers.
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull >= 0) {
    dup2(devNull, STDERR_FILENO);
    close(devNull);
  }
  // A worker is never asked the same model twice: its own cache would only hold memory.
  solverSetCacheEnabled(false);
  const char* hook = std::getenv(kWorkerTasksVariable);
  if (hook != nullptr) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(hook, &end, 10);
    if (errno == 0 && end != hook && *end == '\0' && value >= 0) tasksLeft = value;
  }
}

// Runs in a worker: the answer for one model, or "" when there is none (the model could not be
// written or read, or its optimisation could not run; the evaluation then meets that itself).
std::string solveAheadTask(const std::string& task) {
  static bool prepared = false;
  static long tasksLeft = -1;  // models before the test hook ends the worker; -1: no hook
  if (!prepared) {
    prepared = true;
    prepareWorker(tasksLeft);
  }
  if (tasksLeft == 0) _exit(kWorkerHookExitStatus);
  if (tasksLeft > 0) --tasksLeft;

  LayoutPlan plan{};
  int period = 0;
  if (!readTask(task, plan, period)) return "";
  const PlacementMatrix x = buildPlacementMatrix(plan);
  std::string answer;
  solveModelFile([&plan, &x, period] { return writePeriodModel(plan, x, period); },
                 [&answer](SolvedModel& solved) {
                   solved.exportAnswer(answer);
                   return false;  // the objective value travels inside the answer
                 });
  return answer;
}

void stopWorkers(AheadState& state, const std::string& why) {
  reportError("%s; every model is solved in this process from now on", why.c_str());
  state.pool.stop();
  state.running = false;
  state.workers = 0;
}

// Takes in a worker's answer for model `code`, whose text this process built: an answer that the
// solver refuses leaves the model to the evaluation.
void takeAnswer(AheadState& state, int code, const std::string& text, const std::string& answer) {
  if (answer.empty() || solverImportAnswer(text, answer) != 0 || !solverCacheEnabled()) return;
  state.answered[static_cast<size_t>(code)] = true;
}

bool startWorkers(AheadState& state) {
  PoolSettings settings;
  settings.taskSeconds = kModelSeconds;
  settings.endProcessOnSignal = true;
  settings.onLost = [&state](size_t task, const std::string& why) {
    // A spare model is only dropped.
    if (task == kHeldOverTask || task >= state.batchNeeded) {
      reportError("%s; it was replaced", why.c_str());
    } else {
      reportError("%s; its model is solved in this process", why.c_str());
    }
  };
  settings.onHeldOver = [&state](const std::string& task, const std::string& answer) {
    LayoutPlan plan{};
    int period = 0;
    if (!readTask(task, plan, period)) return;
    takeAnswer(state, modelCode(plan[period], period),
               periodModelText(plan, buildPlacementMatrix(plan), period), answer);
  };
  PoolFailure failure;
  if (state.pool.start(state.workers, solveAheadTask, failure, settings) != PoolStatus::ok) {
    stopWorkers(state, "cannot start the worker processes: " + failure.message);
    return false;
  }
  state.running = true;
  return true;
}

// One distinct model of a group that the solver cannot answer for all its reads.
struct GroupModel {
  int code;
  std::string text;
  int reads = 0;  // evaluations of the group that read it
  int held = 0;   // reads the solver answers already
  int tasks = 0;  // solves handed to the workers
};

}  // namespace

void beginSolvingAhead(int jobs, int largestGroup) {
  AheadState& state = ahead();
  if (state.running) state.pool.stop();
  state.running = false;
  state.answered.assign(kModelCodes, false);
  const long most = static_cast<long>(std::max(largestGroup, 1)) * kPeriods;
  state.workers = jobs <= 1 ? 0 : static_cast<int>(std::min<long>(jobs, most));
}

void endSolvingAhead() {
  AheadState& state = ahead();
  state.pool.stop();
  state.running = false;
  state.workers = 0;
}

namespace {

// The models of one group: those of its plans the solver cannot answer yet, each once (or once
// per read without the cache), and as spare work those of the spare plans.
class GroupBuilder {
 public:
  explicit GroupBuilder(AheadState& state) : state_(state), cached_(solverCacheEnabled()) {
    for (const std::string& task : state.pool.heldOverTasks()) {
      const int code = modelCodeOf(task);
      if (code >= 0) heldOver_.insert(code);
    }
  }

  // Adds the models of `plan`; a needed model that a worker holds over from an earlier group
  // is awaited instead.
  void add(const LayoutPlan& plan, bool spare) {
    // Such a plan is not solved by the evaluation either.
    if (!hasMachineNumbersOnly(plan)) return;
    for (int period = 0; period < kPeriods; ++period) {
      const int code = modelCode(plan[period], period);
      if (cached_ && state_.answered[static_cast<size_t>(code)]) continue;
      if (heldOver_.count(code) != 0) {
        if (!spare) awaited.insert(code);
        continue;
      }
      size_t k = 0;
      while (k < models.size() && models[k].code != code) ++k;
      if (k == models.size()) {
        std::string text = periodModelText(plan, buildPlacementMatrix(plan), period);
        const int held = solverAnswersFor(text, kSolvePresolve);
        if (held == INT_MAX) {
          state_.answered[static_cast<size_t>(code)] = true;
          continue;
        }
        models.push_back(GroupModel{code, std::move(text), 0, held, 0});
      }
      GroupModel& model = models[k];
      if (spare) {
        if (model.tasks > 0) continue;
      } else {
        ++model.reads;
        // With the cache on, one answer serves every read of its model; with it off, each
        // read takes one answer of its own.
        if (cached_ ? model.tasks > 0 : model.held + model.tasks >= model.reads) continue;
      }
      ++model.tasks;
      taskModel.push_back(k);
      tasks.push_back(taskBytes(plan, period));
      periods.push_back(period);
    }
  }

  std::vector<GroupModel> models;
  std::vector<size_t> taskModel;  // the model of each task
  std::vector<std::string> tasks;
  std::vector<int> periods;  // each task's affinity: a worker keeps the periods it solved warm
  std::unordered_set<int> awaited;  // needed models held over, by code

 private:
  AheadState& state_;
  bool cached_;
  std::unordered_set<int> heldOver_;  // the models workers hold over from earlier groups
};

}  // namespace

void solvePlansAhead(const std::vector<LayoutPlan>& plans, const std::vector<LayoutPlan>& spare) {
  AheadState& state = ahead();
  if (state.workers == 0 || modelFileFailed) return;
  GroupBuilder group(state);
  for (const LayoutPlan& plan : plans) group.add(plan, false);
  const size_t needed = group.tasks.size();
  // Spare work is only worth it when its answers are kept.
  if (solverCacheEnabled())
    for (const LayoutPlan& plan : spare) group.add(plan, true);
  if (group.tasks.empty() && group.awaited.empty()) return;
  if (!state.running && !startWorkers(state)) return;

  PoolFailure failure;
  state.batchNeeded = needed;
  const PoolStatus status = state.pool.runBatch(
      group.tasks,
      [&](size_t task, const std::string& answer) {
        const GroupModel& model = group.models[group.taskModel[task]];
        takeAnswer(state, model.code, model.text, answer);
        return true;
      },
      failure, {}, group.periods, needed,
      [&](const std::string& task) { return group.awaited.count(modelCodeOf(task)) != 0; });
  // The spare models still in hand are held over; the pool hands their answers on when they
  // come.
  if (status != PoolStatus::ok)
    stopWorkers(state, "the worker processes stopped: " + failure.message);
}
