#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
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

struct AheadState {
  int workers = 0;  // the pool's size; 0: every model is solved in this process
  bool running = false;
  WorkerPool pool;
  // With the result cache on, the heads of the period models that it answers, by period. A
  // period model is its head followed by the period's constraint text, the same for every
  // plan, and the cache keeps what it holds for the run: a known head spares building and
  // hashing the whole text, the most of what an announced group costs this process.
  std::array<std::unordered_set<std::string>, kPeriods> answeredHeads;
  // The spare models that workers hold over from earlier groups, by their task bytes: the head
  // of each (its period is the task's last byte).
  std::unordered_map<std::string, std::string> heldOver;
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
  state.heldOver.clear();
  state.running = false;
  state.workers = 0;
}

// Takes in a worker's answer for the model of `task`, which this process builds again: an
// answer that the solver refuses leaves the model to the evaluation.
void takeAnswer(AheadState& state, const std::string& task, const std::string& text,
                std::string head, const std::string& answer) {
  if (answer.empty() || solverImportAnswer(text, answer) != 0 || !solverCacheEnabled()) return;
  state.answeredHeads[static_cast<unsigned char>(task.back())].insert(std::move(head));
}

bool startWorkers(AheadState& state) {
  PoolSettings settings;
  settings.taskSeconds = kModelSeconds;
  settings.endProcessOnSignal = true;
  settings.onLost = [](size_t task, const std::string& why) {
    // A spare model held over is only dropped.
    if (task == kHeldOverTask) {
      reportError("%s; it was replaced", why.c_str());
    } else {
      reportError("%s; its model is solved in this process", why.c_str());
    }
  };
  settings.onHeldOver = [&state](const std::string& task, const std::string& answer) {
    const auto held = state.heldOver.find(task);
    if (held == state.heldOver.end()) return;
    std::string head = std::move(held->second);
    state.heldOver.erase(held);
    LayoutPlan plan{};
    int period = 0;
    if (!readTask(task, plan, period)) return;
    takeAnswer(state, task, periodModelText(plan, buildPlacementMatrix(plan), period),
               std::move(head), answer);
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
  int period;
  std::string head;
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
  state.heldOver.clear();
  for (auto& heads : state.answeredHeads) heads.clear();
  const long most = static_cast<long>(std::max(largestGroup, 1)) * kPeriods;
  state.workers = jobs <= 1 ? 0 : static_cast<int>(std::min<long>(jobs, most));
}

void endSolvingAhead() {
  AheadState& state = ahead();
  state.pool.stop();
  state.heldOver.clear();
  state.running = false;
  state.workers = 0;
}

namespace {

// The models of one group: those of its plans the solver cannot answer yet, each once (or once
// per read without the cache), and as spare work those of the spare plans.
class GroupBuilder {
 public:
  explicit GroupBuilder(AheadState& state) : state_(state), cached_(solverCacheEnabled()) {}

  // Adds the models of `plan`. Returns false when one of them is held over by a worker.
  bool add(const LayoutPlan& plan, bool spare) {
    // Such a plan is not solved by the evaluation either.
    if (!hasMachineNumbersOnly(plan)) return true;
    const PlacementMatrix x = buildPlacementMatrix(plan);
    for (int period = 0; period < kPeriods; ++period) {
      std::string head = periodModelHead(plan, x, period);
      std::unordered_set<std::string>& answered = state_.answeredHeads[period];
      if (cached_ && answered.count(head) != 0) continue;
      std::string task = taskBytes(plan, period);
      if (state_.heldOver.count(task) != 0) {
        if (!spare) return false;
        continue;
      }
      size_t k = 0;
      while (k < models.size() && (models[k].period != period || models[k].head != head)) ++k;
      if (k == models.size()) {
        std::string text = periodModelText(plan, x, period);
        const int held = solverAnswersFor(text, kSolvePresolve);
        if (held == INT_MAX) {
          answered.insert(std::move(head));
          continue;
        }
        models.push_back(GroupModel{period, std::move(head), std::move(text), 0, held, 0});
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
      tasks.push_back(std::move(task));
      periods.push_back(period);
    }
    return true;
  }

  void clear() {
    models.clear();
    taskModel.clear();
    tasks.clear();
    periods.clear();
  }

  std::vector<GroupModel> models;
  std::vector<size_t> taskModel;  // the model of each task
  std::vector<std::string> tasks;
  std::vector<int> periods;  // each task's affinity: a worker keeps the periods it solved warm

 private:
  AheadState& state_;
  bool cached_;
};

}  // namespace

void solvePlansAhead(const std::vector<LayoutPlan>& plans, const std::vector<LayoutPlan>& spare) {
  AheadState& state = ahead();
  if (state.workers == 0 || modelFileFailed) return;
  GroupBuilder group(state);
  bool building = true;
  for (size_t n = 0; n < plans.size() && building; ++n) building = group.add(plans[n], false);
  if (!building) {
    // A model the group needs is being solved as spare work of an earlier group: its answer
    // comes first, and the group is built again on what the solver then holds.
    PoolFailure failure;
    if (state.pool.finishHeldOver(failure) != PoolStatus::ok) {
      stopWorkers(state, "the worker processes stopped: " + failure.message);
      return;
    }
    group.clear();
    for (const LayoutPlan& plan : plans) group.add(plan, false);
  }
  const size_t needed = group.tasks.size();
  // Spare work is only worth it when its answers are kept.
  if (solverCacheEnabled())
    for (const LayoutPlan& plan : spare) group.add(plan, true);
  if (group.tasks.empty()) return;
  if (!state.running && !startWorkers(state)) return;

  PoolFailure failure;
  const PoolStatus status = state.pool.runBatch(
      group.tasks,
      [&](size_t task, const std::string& answer) {
        GroupModel& model = group.models[group.taskModel[task]];
        takeAnswer(state, group.tasks[task], model.text, model.head, answer);
        return true;
      },
      failure, {}, group.periods, needed);
  if (status != PoolStatus::ok) {
    stopWorkers(state, "the worker processes stopped: " + failure.message);
    return;
  }
  // The spare models still in hand are held over, to be taken in when they come.
  for (std::string& task : state.pool.heldOverTasks()) {
    if (state.heldOver.count(task) != 0) continue;
    for (size_t n = needed; n < group.tasks.size(); ++n)
      if (group.tasks[n] == task) {
        state.heldOver.emplace(std::move(task), group.models[group.taskModel[n]].head);
        break;
      }
  }
}
