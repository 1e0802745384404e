#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "eval/period_solver.h"
#include "eval/solve_model.h"
#include "model/model_text.h"
#include "optimum/optimum.h"
#include "solver/solver_session.h"
#include "workers/workers.h"

// Every period model of every permutation row is one task of the worker pool. A model whose
// text equals that of an earlier one is not solved again but takes its value, as the solver's
// own cache would answer it.

namespace {

// Task t is the model of row t / T in period t % T: the periods of a row come together, so a
// period whose model cannot be solved at all shows on the first row.
struct Tasks {
  int periods;
  int period(int task) const { return task % periods; }
  int row(int task) const { return task / periods; }
};

std::string rowText(const PlanRow& row) {
  std::string text;
  for (int machine : row) {
    if (!text.empty()) text += ' ';
    text += std::to_string(machine);
  }
  return text;
}

// For every task the first task with the same model text (itself when there is none). Rows
// that are mirror images on a symmetric distance matrix give the same text. A period model's
// constraints do not depend on the row, so models of one period are equal when their text up
// to "SUBJECT TO" is.
std::vector<int> firstTaskWithSameModel(const Instance& data, const std::vector<PlanRow>& rows,
                                        const Tasks& tasks, int total) {
  std::vector<int> first(total);
  std::unordered_map<std::string, int> firstWithObjective;
  std::string head;
  for (int task = 0; task < total; ++task) {
    first[task] = task;
    const int period = tasks.period(task);
    const LayoutPlan plan(static_cast<size_t>(data.periods), rows[tasks.row(task)]);
    head = std::to_string(period) + "\n";
    appendPeriodObjectiveText(head, data, plan, period);
    const auto [entry, inserted] = firstWithObjective.emplace(head, task);
    if (!inserted) first[task] = entry->second;
  }
  return first;
}

// A task names its model by number; its result is the solve's outcome.
std::string taskBytes(int32_t task) {
  std::string bytes(sizeof task, '\0');
  std::memcpy(&bytes[0], &task, sizeof task);
  return bytes;
}

struct ResultHead {
  int32_t run;
  int32_t found;
  double objective;
};

std::string resultBytes(const SolveOutcome& solve) {
  const ResultHead head{static_cast<int32_t>(solve.run), solve.found ? 1 : 0, solve.objective};
  std::string bytes(sizeof head, '\0');
  std::memcpy(&bytes[0], &head, sizeof head);
  return bytes + solve.message;
}

bool readResult(const std::string& bytes, SolveOutcome& solve) {
  ResultHead head;
  if (bytes.size() < sizeof head) return false;
  std::memcpy(&head, bytes.data(), sizeof head);
  solve.run = static_cast<SolveRun>(head.run);
  solve.found = head.found != 0;
  solve.objective = head.objective;
  solve.message = bytes.substr(sizeof head);
  return true;
}

// The models of the table: every permutation row in every period, each distinct model solved
// once.
struct TableModels {
  std::vector<PlanRow> rows;
  Tasks tasks;
  int total = 0;                      // rows x periods
  std::vector<int> sameModelAs;       // of every task, firstTaskWithSameModel
  std::vector<int> copies;            // how many tasks share the task's model
  std::vector<int> modelTasks;        // the tasks that are solved, in task order
  std::vector<std::string> taskList;  // their bytes, one pool task each

  // "period P, row M M M", for messages.
  std::string modelText(int task) const {
    return "period " + std::to_string(tasks.period(task)) + ", row " +
           rowText(rows[tasks.row(task)]);
  }
};

TableModels tableModels(const Instance& data) {
  TableModels models{permutationRows(data.machines), Tasks{data.periods}, 0, {}, {}, {}, {}};
  models.total = static_cast<int>(models.rows.size()) * data.periods;
  models.sameModelAs = firstTaskWithSameModel(data, models.rows, models.tasks, models.total);
  models.copies.assign(static_cast<size_t>(models.total), 0);
  for (int task = 0; task < models.total; ++task) {
    ++models.copies[models.sameModelAs[task]];
    if (models.sameModelAs[task] != task) continue;
    models.modelTasks.push_back(task);
    models.taskList.push_back(taskBytes(task));
  }
  return models;
}

// The outcomes of the solved models as they come, and the progress they make.
struct TableResults {
  TableResults(const TableModels& tableModels, const TableProgress& tableProgress)
      : models(tableModels),
        progress(tableProgress),
        values(static_cast<size_t>(tableModels.total), 0) {}

  // Takes the result of solved model `index` (of models.modelTasks). Returns false once a
  // model has no solution: no further model need be handed out.
  bool take(size_t index, const std::string& bytes) {
    const int task = models.modelTasks[index];
    SolveOutcome solve;
    if (!readResult(bytes, solve)) solve.message = "the worker's answer is cut short";
    if (solve.found) {
      values[task] = truncateObjective(solve.objective);
    } else if (firstUnsolved < 0 || task < firstUnsolved) {
      // Tasks go out in order and the ones in hand are still finished, so once the work stops
      // every task before the first failure has been solved: the first failure found is the
      // same for every number of workers. A task that shares a model comes after the task that
      // solves it, so it cannot fail first.
      firstUnsolved = task;
      firstUnsolvedSolve = solve;
    }
    doneCount += models.copies[task];
    showProgress();
    return firstUnsolved < 0;
  }

  void showProgress() const {
    if (progress) progress(doneCount, models.total);
  }

  const TableModels& models;
  const TableProgress& progress;
  std::vector<int32_t> values;  // of every solved task, its optimum
  int doneCount = 0;            // tasks whose model is solved, copies included
  int firstUnsolved = -1;       // the first task whose model has no solution
  SolveOutcome firstUnsolvedSolve;
};

// The solves of `quick` (a solver's quick part) in this process, in task order until one finds
// no solution; the models it leaves open then go to `jobs` workers all the same, whose solver
// writes its model file in a folder of its own. Returns what runTasks returned (ok when no
// worker was needed), a lost task named by its index in models.modelTasks.
PoolStatus solveQuickFirst(PeriodSolver& quick, const Instance& data, const TableModels& models,
                           int jobs, const TaskSolver& solveTask, TableResults& results,
                           PoolFailure& poolFailure) {
  std::vector<size_t> left;
  std::vector<std::string> leftTasks;
  bool goOn = true;
  for (size_t index = 0; index < models.taskList.size() && goOn; ++index) {
    const int task = models.modelTasks[index];
    const LayoutPlan plan(static_cast<size_t>(data.periods), models.rows[models.tasks.row(task)]);
    const PeriodAnswer answer = quick.solve(PeriodModel{plan, models.tasks.period(task)});
    if (!answer.decided) {
      left.push_back(index);
      leftTasks.push_back(models.taskList[index]);
      continue;
    }
    goOn = results.take(index, resultBytes(answer.outcome));
  }
  PoolStatus status = PoolStatus::ok;
  if (goOn && !leftTasks.empty())
    status = runTasks(
        jobs, leftTasks, solveTask,
        [&](size_t index, const std::string& bytes) { return results.take(left[index], bytes); },
        poolFailure, [&]() { results.showProgress(); });
  if (status == PoolStatus::workerDied && poolFailure.task >= 0)
    poolFailure.task = static_cast<long>(left[static_cast<size_t>(poolFailure.task)]);
  return status;
}

// Solves every model of the table into `results`, with `jobs` workers. Returns what the pool
// returned, a lost task named by its index in models.modelTasks.
PoolStatus solveModels(SolverSession& session, const Instance& data, const TableModels& models,
                       int jobs, Evaluator evaluator, TableResults& results,
                       PoolFailure& poolFailure) {
  // Runs in a worker, which has its own copy of the model texts and the solver.
  ModelTexts texts(data);
  const std::unique_ptr<PeriodSolver> solver = evaluator.makeSolver(data, texts, session, {});
  const TaskSolver solveTask = [&](const std::string& bytes) {
    int32_t task = -1;
    if (bytes.size() == sizeof task) std::memcpy(&task, bytes.data(), sizeof task);
    if (task < 0 || task >= models.total) {
      SolveOutcome unknown;
      unknown.message = "the worker was given no model";
      return resultBytes(unknown);
    }
    return resultBytes(solvePeriodOptimum(*solver, data, models.rows[models.tasks.row(task)],
                                          models.tasks.period(task)));
  };
  // Quick solves of this many models take well under a second here: a pool would only add
  // its messages.
  constexpr size_t kModelsSolvedHere = 20000;
  PeriodSolver* const quick = solver->quickPart();
  if (quick != nullptr && (jobs <= 1 || models.taskList.size() <= kModelsSolvedHere))
    return solveQuickFirst(*quick, data, models, jobs, solveTask, results, poolFailure);
  return runTasks(
      jobs, models.taskList, solveTask,
      [&](size_t index, const std::string& bytes) { return results.take(index, bytes); },
      poolFailure, [&]() { results.showProgress(); });
}

// The table's failure for a pool that could not go on (`status` not ok).
TableStatus poolTableStatus(PoolStatus status, const PoolFailure& poolFailure,
                            const TableModels& models, TableFailure& failure) {
  failure.message = poolFailure.message;
  switch (status) {
    case PoolStatus::workerDied: {
      const int task = poolFailure.task >= 0 ? models.modelTasks[poolFailure.task] : -1;
      if (task >= 0) {
        failure.message += " while solving " + models.modelText(task);
        failure.period = models.tasks.period(task);
        failure.rowIndex = models.tasks.row(task);
      }
      return TableStatus::workerDied;
    }
    case PoolStatus::interrupted:
      failure.signal = poolFailure.signal;
      return TableStatus::interrupted;
    case PoolStatus::ok:
    case PoolStatus::systemError:
      break;
  }
  return TableStatus::systemError;
}

}  // namespace

void endBySignal(int signal) {
  std::fflush(stdout);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  // Not reached for a stop signal; should it be held, the status still says why.
  std::_Exit(128 + signal);
}

TableStatus computePeriodCostTable(const Instance& data, int jobs, const TableProgress& progress,
                                   PeriodCostTable& table, TableFailure& failure,
                                   Evaluator evaluator, SolverSession* solver) {
  failure = TableFailure{};
  std::unique_ptr<StandInSession> ownSolver;
  if (solver == nullptr) {
    ownSolver = std::make_unique<StandInSession>();
    solver = ownSolver.get();
  }
  const TableModels models = tableModels(data);
  TableResults results(models, progress);
  PoolFailure poolFailure;
  const PoolStatus status =
      solveModels(*solver, data, models, jobs, evaluator, results, poolFailure);
  if (status != PoolStatus::ok) return poolTableStatus(status, poolFailure, models, failure);
  if (results.firstUnsolved >= 0) {
    const int task = results.firstUnsolved;
    failure.period = models.tasks.period(task);
    failure.rowIndex = models.tasks.row(task);
    failure.solve = results.firstUnsolvedSolve;
    failure.message = models.modelText(task) + ": " + results.firstUnsolvedSolve.message;
    return TableStatus::unsolved;
  }

  table.rows = models.rows;
  table.cost.assign(static_cast<size_t>(data.periods), std::vector<int32_t>(models.rows.size(), 0));
  for (int task = 0; task < models.total; ++task)
    table.cost[models.tasks.period(task)][models.tasks.row(task)] =
        results.values[models.sameModelAs[task]];
  return TableStatus::ok;
}
