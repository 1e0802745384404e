#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "eval/solve_ahead.h"
#include "eval/solve_model.h"
#include "io/io.h"
#include "model/model_file.h"
#include "solver/solver.h"

// A worker is given a plan and a period, writes that period's "model.lp" in its own folder with
// the program's own writer and solves it as every evaluation does (solveModelFile). With the
// cache on it sends back whether the solve found an objective value and the value, which the
// parent keeps among its period answers. Without it, it sends back the solver's answer, which
// names the exact bytes it solved; the parent takes that in for the text it built of the same
// plan and period, and the solver refuses an answer whose bytes differ.

namespace {

// A worker that holds one model this long is taken for hung: it is ended and replaced, and the
// evaluation solves the model itself. Far beyond the slowest period model (well under a second
// on the bundled example), so that a slow model is not solved twice.
constexpr double kModelSeconds = 300.0;

// The exit status of a worker that ends itself at its task limit.
constexpr int kWorkerHookExitStatus = 3;

// A period model is the objective of the plan's row in that period, written from that row alone,
// followed by the period's constraint text, the same for every plan: the row and the period name
// the model.
std::string periodModelKey(const PlanRow& row, int period) {
  return PeriodAnswers::key(row, period);
}

// A worker's cost for a model, with the cache on: 'C', then 1 when the solve found an objective
// value or 0, then the value's bytes.
std::string costAnswer(const SolveOutcome& solve) {
  std::string answer = "C";
  answer += solve.found ? '\1' : '\0';
  answer.append(reinterpret_cast<const char*>(&solve.objective), sizeof solve.objective);
  return answer;
}

bool readCostAnswer(const std::string& answer, bool& found, double& objective) {
  if (answer.size() != 2 + sizeof objective || answer[0] != 'C') return false;
  found = answer[1] == '\1';
  std::memcpy(&objective, answer.data() + 2, sizeof objective);
  return true;
}
// Every answer a worker sends ends in the seconds its solve took (a double's bytes), which the
// parent keeps to tell long models from short ones.
std::string withSolveSeconds(std::string answer, double seconds) {
  answer.append(reinterpret_cast<const char*>(&seconds), sizeof seconds);
  return answer;
}

// Splits the solve's seconds off a worker's answer; 0 for bytes too short to hold them.
double takeSolveSeconds(std::string& answer) {
  double seconds = 0.0;
  if (answer.size() < sizeof seconds) return 0.0;
  std::memcpy(&seconds, answer.data() + answer.size() - sizeof seconds, sizeof seconds);
  answer.resize(answer.size() - sizeof seconds);
  return seconds;
}

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A task: the plan's machine numbers, period 0 first, then the period, one byte each, then the
// cutoff's bytes (a long long): kNoCutoff asks for the period's exact cost.
std::string planTask(const LayoutPlan& plan, int period, long long cutoff) {
  std::string task;
  for (const PlanRow& row : plan)
    for (int machine : row) task += static_cast<char>(machine);
  task += static_cast<char>(period);
  task.append(reinterpret_cast<const char*>(&cutoff), sizeof cutoff);
  return task;
}

bool readTask(const Instance& instance, const std::string& task, LayoutPlan& plan, int& period,
              long long& cutoff) {
  const size_t machines = static_cast<size_t>(instance.machines);
  const size_t periods = static_cast<size_t>(instance.periods);
  if (task.size() != machines * periods + 1 + sizeof cutoff) return false;
  plan = zeroPlan(instance.machines, instance.periods);
  size_t at = 0;
  for (PlanRow& row : plan)
    for (int& machine : row) machine = static_cast<unsigned char>(task[at++]);
  period = static_cast<unsigned char>(task[at++]);
  std::memcpy(&cutoff, task.data() + at, sizeof cutoff);
  return period < instance.periods && hasMachineNumbersOnly(plan);
}

// The key of a task's model; empty when the bytes are not a task.
std::string modelKeyOf(const Instance& instance, const std::string& task) {
  LayoutPlan plan;
  int period = 0;
  long long cutoff = kNoCutoff;
  return readTask(instance, task, plan, period, cutoff)
             ? periodModelKey(plan[static_cast<size_t>(period)], period)
             : std::string();
}

// The machines a row leaves out (a re-sequencing row repeats others in their places): models
// of one period and as many missing machines take alike long to solve.
int missingMachines(const PlanRow& row) {
  std::vector<char> seen(row.size(), 0);
  int missing = static_cast<int>(row.size());
  for (int machine : row)
    if (machine >= 0 && static_cast<size_t>(machine) < row.size() && seen[machine] == 0) {
      seen[machine] = 1;
      --missing;
    }
  return missing;
}

// Once per worker, before its first model, in the worker's copy of the solver session.
void prepareWorker(SolverSession& solver) {
  // What a solve writes on standard error the evaluation writes again when it reads the model:
  // a worker says nothing, so that the output does not depend on the number of workers.
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull >= 0) {
    dup2(devNull, STDERR_FILENO);
    close(devNull);
  }
  // A worker is never asked the same model twice: its own cache would only hold memory.
  solver.solverSetCacheEnabled(false);
}

}  // namespace

// Runs in a worker: the answer for one model and the seconds its solve took.
std::string SolveAhead::solveTask(const std::string& task) {
  if (!prepared_) {
    prepared_ = true;
    prepareWorker(session_);
  }
  if (tasksLeft_ == 0) _exit(kWorkerHookExitStatus);
  if (tasksLeft_ > 0) --tasksLeft_;
  const double start = monotonicSeconds();
  std::string answer = solveModel(task);
  return withSolveSeconds(std::move(answer), monotonicSeconds() - start);
}

// The answer for one model, or "" when there is none (the model could not be written or read,
// or its optimisation could not run; the evaluation then meets that itself).
std::string SolveAhead::solveModel(const std::string& task) {
  LayoutPlan plan;
  int period = 0;
  long long cutoff = kNoCutoff;
  if (!readTask(instance_, task, plan, period, cutoff)) return "";
  // Every task asks for the exact cost (kNoCutoff). A task with a cutoff is to be solved to the
  // exact cost below it or to the proof that the cost is at least that, sent as an answer of
  // its own kind that takeAnswer keeps out of the period answers: a bound is not a cost.
  if (answers_ != nullptr) {
    // In the worker's own folder.
    const PeriodAnswer solve = solver_.solve(PeriodModel{plan, period});
    // A model that could not be written or read is met by the evaluation itself, and so is an
    // answer with a note, which the evaluation tells.
    if (!solve.decided || solve.outcome.run != SolveRun::ran || !solve.note.empty()) return "";
    return costAnswer(solve.outcome);
  }
  const auto write = [this, &plan, period] { return writePeriodModel(texts_, plan, period); };
  std::string answer;
  solveModelFile(session_, write, [&answer](SolvedModel& solved) {
    solved.exportAnswer(answer);
    return false;  // the objective value travels inside the answer
  });
  return answer;
}

void SolveAhead::stopWorkers(const std::string& why) {
  reportError("%s; every model is solved in this process from now on", why.c_str());
  pool_.stop();
  running_ = false;
  workers_ = 0;
}

// An answer that cannot be taken in leaves the model to the evaluation; so does a model without
// an objective value, whose messages the evaluation gives.
void SolveAhead::takeAnswer(const std::string& key, const std::string& text,
                            const std::string& answer) {
  if (answer.empty()) return;
  if (answers_ != nullptr) {
    bool found = false;
    double objective = 0.0;
    if (readCostAnswer(answer, found, objective) && found) {
      answers_->store(key, truncateObjective(objective));
      ++answersTaken_;
    }
    return;
  }
  if (session_.solverImportAnswer(text, answer) == 0) ++answersTaken_;
}

void SolveAhead::takeHeldOver(const std::string& task, std::string answer) {
  const double seconds = takeSolveSeconds(answer);
  LayoutPlan plan;
  int period = 0;
  long long cutoff = kNoCutoff;
  if (!readTask(instance_, task, plan, period, cutoff)) return;
  const PlanRow& row = plan[static_cast<size_t>(period)];
  noteSeconds(period, missingMachines(row), seconds);
  const std::string text =
      answers_ != nullptr ? std::string() : periodModelText(texts_, plan, period);
  const std::string key = periodModelKey(row, period);
  if (!answer.empty()) {
    ++counts_.spareAnswers;
    // A group that awaited it has read it already.
    if (awaitedSpare_.erase(key) == 0) spareUnread_.insert(key);
  }
  takeAnswer(key, text, answer);
}

void SolveAhead::noteSeconds(int period, int missing, double seconds) {
  for (const std::pair<int, int>& key :
       {std::make_pair(period, missing), std::make_pair(period, -1), std::make_pair(-1, -1)}) {
    std::pair<double, long>& sum = seconds_[key];
    sum.first += seconds;
    ++sum.second;
  }
}

double SolveAhead::expectedSeconds(int period, int missing) const {
  for (const std::pair<int, int>& key :
       {std::make_pair(period, missing), std::make_pair(period, -1), std::make_pair(-1, -1)}) {
    const auto found = seconds_.find(key);
    if (found != seconds_.end() && found->second.second > 0)
      return found->second.first / static_cast<double>(found->second.second);
  }
  return 0.0;
}

bool SolveAhead::startWorkers() {
  PoolSettings settings;
  settings.taskSeconds = kModelSeconds;
  settings.endProcessOnSignal = true;
  settings.onLost = [this](size_t task, const std::string& why) {
    // A spare model is only dropped.
    if (task == kHeldOverTask || task >= batchNeeded_) {
      reportError("%s; it was replaced", why.c_str());
    } else {
      reportError("%s; its model is solved in this process", why.c_str());
    }
  };
  settings.onHeldOver = [this](const std::string& task, const std::string& answer) {
    takeHeldOver(task, answer);
  };
  PoolFailure failure;
  if (pool_.start(
          workers_, [this](const std::string& task) { return solveTask(task); }, failure,
          settings) != PoolStatus::ok) {
    stopWorkers("cannot start the worker processes: " + failure.message);
    return false;
  }
  running_ = true;
  return true;
}

namespace {

// One distinct model of a group that the solver cannot answer for all its reads.
struct GroupModel {
  std::string key;
  std::string text;
  int reads = 0;  // evaluations of the group that read it
  int held = 0;   // reads the solver answers already
  int tasks = 0;  // solves handed to the workers
};

}  // namespace

void SolveAhead::allowWorkers(int jobs, int largestGroup) {
  if (running_) pool_.stop();
  running_ = false;
  const long most = static_cast<long>(std::max(largestGroup, 1)) * instance_.periods;
  workers_ = jobs <= 1 ? 0 : static_cast<int>(std::min<long>(jobs, most));
}

void SolveAhead::dismissWorkers() {
  pool_.stop();
  running_ = false;
  workers_ = 0;
}

// The models of one group: those of its plans the solver cannot answer yet, each once (or once
// per read without the cache), and as spare work those of the spare plans.
class GroupBuilder {
 public:
  explicit GroupBuilder(SolveAhead& ahead)
      : ahead_(ahead),
        keyed_(ahead.answers_ != nullptr),
        cached_(keyed_ || ahead.session_.solverCacheEnabled()) {
    for (const std::string& task : ahead.pool_.heldOverTasks()) {
      const std::string key = modelKeyOf(ahead.instance_, task);
      if (!key.empty()) heldOver_.insert(key);
    }
  }

  // Adds the models of `plan`; a needed model that a worker holds over from an earlier group
  // is awaited instead.
  void add(const LayoutPlan& plan, bool spare) {
    // Such a plan is not solved by the evaluation either.
    const Instance& instance = ahead_.instance_;
    if (!hasPlanShape(plan, instance.machines, instance.periods) || !hasMachineNumbersOnly(plan))
      return;
    for (int period = 0; period < instance.periods; ++period) {
      const PlanRow& row = plan[static_cast<size_t>(period)];
      std::string key = periodModelKey(row, period);
      if (keyed_ && ahead_.answers_->find(key) != nullptr) {
        if (!spare) noteRead(key);
        continue;
      }
      if (heldOver_.count(key) != 0) {
        if (!spare && awaited.insert(key).second && ahead_.awaitedSpare_.insert(key).second)
          ++ahead_.counts_.spareUsed;
        continue;
      }
      size_t k = 0;
      while (k < models.size() && models[k].key != key) ++k;
      if (k == models.size()) {
        // Without period answers, the bytes of the model name the answers the solver holds.
        std::string text;
        int held = 0;
        if (!keyed_) {
          text = periodModelText(ahead_.texts_, plan, period);
          held = ahead_.session_.solverAnswersFor(text, kSolvePresolve);
          if (held == INT_MAX) {
            if (!spare) noteRead(key);
            continue;
          }
        }
        models.push_back(GroupModel{std::move(key), std::move(text), 0, held, 0});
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
      tasks.push_back(planTask(plan, period, kNoCutoff));
      periods.push_back(period);
      rows.push_back(row);
    }
  }

  std::vector<GroupModel> models;
  std::vector<size_t> taskModel;  // the model of each task
  std::vector<std::string> tasks;
  std::vector<int> periods;   // each task's affinity: a worker keeps the periods it solved warm
  std::vector<PlanRow> rows;  // each task's row in its period
  std::unordered_set<std::string> awaited;  // needed models held over, by key

  // Puts the needed tasks in the order of their expected solve times, the longest first, so
  // that the last to finish are short ones; the spare tasks stay behind them in their order.
  void longestFirst(size_t needed) {
    std::vector<double> expected(needed);
    for (size_t t = 0; t < needed; ++t)
      expected[t] = ahead_.expectedSeconds(periods[t], missingMachines(rows[t]));
    std::vector<size_t> order(needed);
    for (size_t t = 0; t < needed; ++t) order[t] = t;
    std::stable_sort(order.begin(), order.end(),
                     [&expected](size_t a, size_t b) { return expected[a] > expected[b]; });
    reorder(taskModel, order);
    reorder(tasks, order);
    reorder(periods, order);
    reorder(rows, order);
  }

 private:
  // A needed model already answered: one that spare work answered is used now.
  void noteRead(const std::string& key) {
    if (ahead_.spareUnread_.erase(key) != 0) ++ahead_.counts_.spareUsed;
  }
  template <typename T>
  static void reorder(std::vector<T>& items, const std::vector<size_t>& order) {
    std::vector<T> first;
    first.reserve(order.size());
    for (size_t t : order) first.push_back(std::move(items[t]));
    std::move(first.begin(), first.end(), items.begin());
  }

  SolveAhead& ahead_;
  bool keyed_;                                // answers go to the evaluation's period answers
  bool cached_;                               // one answer serves every read of its model
  std::unordered_set<std::string> heldOver_;  // the models workers hold over from earlier groups
};

void SolveAhead::solve(const std::vector<LayoutPlan>& plans, const std::vector<LayoutPlan>& spare) {
  if (workers_ == 0) return;
  GroupBuilder group(*this);
  for (const LayoutPlan& plan : plans) group.add(plan, false);
  const size_t needed = group.tasks.size();
  // Spare work is only worth it when its answers are kept.
  if (answers_ != nullptr || session_.solverCacheEnabled())
    for (const LayoutPlan& plan : spare) group.add(plan, true);
  if (group.tasks.empty() && group.awaited.empty()) return;
  if (!running_ && !startWorkers()) return;
  group.longestFirst(needed);
  const double start = monotonicSeconds();
  ++counts_.batches;
  counts_.neededTasks += static_cast<long long>(needed);

  PoolFailure failure;
  batchNeeded_ = needed;
  BatchSettings batch;
  // A quiet run watched on a terminal names, while the workers take seconds, the first needed
  // model that has not come back.
  std::vector<char> answered(group.tasks.size(), 0);
  std::unique_ptr<LongWorkNote> note;
  size_t noted = group.tasks.size();
  if (progressLineWanted())
    batch.onWait = [&]() {
      size_t first = 0;
      while (first < needed && answered[first] != 0) ++first;
      if (first == needed) return;
      if (note == nullptr || first != noted) {
        noted = first;
        note = std::make_unique<LongWorkNote>("worker processes solving period " +
                                              std::to_string(group.periods[first]) + " (row " +
                                              rowNoteText(group.rows[first]) + ")");
      }
      note->tick();
    };
  batch.affinities = group.periods;
  batch.needed = needed;
  batch.awaitHeldOver = [&](const std::string& task) {
    return group.awaited.count(modelKeyOf(instance_, task)) != 0;
  };
  // The needed models that find no worker free are solved here while the workers hold the
  // others, by the quick part of a solver of their own (a model it leaves open is left to the
  // evaluation): the evaluation's own solver, its warm starts and its counts stay as they are.
  if (answers_ != nullptr && here_ == nullptr && makeHereSolver_) {
    here_ = makeHereSolver_();
    makeHereSolver_ = nullptr;
  }
  PeriodSolver* const quick =
      answers_ != nullptr && here_ != nullptr ? here_->quickPart() : nullptr;
  if (quick != nullptr)
    batch.solveHere = [this, quick](const std::string& task) {
      ++counts_.solvedHere;
      const double solveStart = monotonicSeconds();
      LayoutPlan plan;
      int period = 0;
      long long cutoff = kNoCutoff;
      std::string answer;
      if (readTask(instance_, task, plan, period, cutoff)) {
        const PeriodAnswer solved = quick->solve(PeriodModel{plan, period});
        if (solved.decided && solved.outcome.run == SolveRun::ran && solved.note.empty())
          answer = costAnswer(solved.outcome);
      }
      return withSolveSeconds(std::move(answer), monotonicSeconds() - solveStart);
    };
  double slowest = 0.0;
  const PoolStatus status = pool_.runBatch(
      group.tasks,
      [&](size_t task, const std::string& result) {
        answered[task] = 1;
        std::string answer = result;
        const double seconds = takeSolveSeconds(answer);
        noteSeconds(group.periods[task], missingMachines(group.rows[task]), seconds);
        const GroupModel& model = group.models[group.taskModel[task]];
        if (task < needed) {
          counts_.neededSeconds += seconds;
          slowest = std::max(slowest, seconds);
        } else if (!answer.empty()) {
          ++counts_.spareAnswers;
          spareUnread_.insert(model.key);
        }
        takeAnswer(model.key, model.text, answer);
        return true;
      },
      failure, batch);
  counts_.slowestSeconds += slowest;
  counts_.batchSeconds += monotonicSeconds() - start;
  // The spare models still in hand are held over; the pool hands their answers on when they
  // come.
  if (status != PoolStatus::ok) stopWorkers("the worker processes stopped: " + failure.message);
}
