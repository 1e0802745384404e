#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "direct/direct_solve.h"
#include "eval/solve_model.h"
#include "model/model_text.h"
#include "model/model_writer.h"
#include "optimum/optimum.h"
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
    appendPeriodObjectiveText(head, data, plan, buildPlacementMatrix(plan), period);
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
                                   Evaluator evaluator) {
  const std::vector<PlanRow> rows = permutationRows(data.machines);
  const Tasks tasks{data.periods};
  const int total = static_cast<int>(rows.size()) * data.periods;
  const auto modelText = [&](int task) {
    return "period " + std::to_string(tasks.period(task)) + ", row " +
           rowText(rows[tasks.row(task)]);
  };
  failure = TableFailure{};
  const std::vector<int> sameModelAs = firstTaskWithSameModel(data, rows, tasks, total);
  std::vector<int> copies(total, 0);  // how many tasks share the task's model
  std::vector<int> modelTasks;        // the tasks that are solved, in task order
  std::vector<std::string> taskList;
  for (int task = 0; task < total; ++task) {
    ++copies[sameModelAs[task]];
    if (sameModelAs[task] != task) continue;
    modelTasks.push_back(task);
    taskList.push_back(taskBytes(task));
  }

  std::vector<int32_t> values(total, 0);
  int doneCount = 0;
  int firstUnsolved = -1;
  SolveOutcome firstUnsolvedSolve;
  const auto onResult = [&](size_t index, const std::string& bytes) {
    const int task = modelTasks[index];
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
    doneCount += copies[task];
    if (progress) progress(doneCount, total);
    return firstUnsolved < 0;
  };
  const auto onWait = [&]() {
    if (progress) progress(doneCount, total);
  };

  // Runs in a worker, which has its own copy of the model texts.
  ModelTexts texts(data);
  const auto solveTask = [&](const std::string& bytes) {
    int32_t task = -1;
    if (bytes.size() == sizeof task) std::memcpy(&task, bytes.data(), sizeof task);
    if (task < 0 || task >= total) {
      SolveOutcome unknown;
      unknown.message = "the worker was given no model";
      return resultBytes(unknown);
    }
    return resultBytes(
        solvePeriodOptimum(texts, rows[tasks.row(task)], tasks.period(task), evaluator));
  };

  PoolFailure poolFailure;
  PoolStatus status = PoolStatus::ok;
  // Direct solves of this many models take well under a second here: a pool would only add
  // its messages. A model that the direct evaluator cannot settle goes to a worker all the
  // same, whose MILP writes its model file in a folder of its own.
  constexpr size_t kModelsSolvedHere = 20000;
  if (evaluator == Evaluator::direct && (jobs <= 1 || taskList.size() <= kModelsSolvedHere)) {
    std::vector<size_t> left;
    std::vector<std::string> leftTasks;
    bool goOn = true;
    for (size_t index = 0; index < taskList.size() && goOn; ++index) {
      const int task = modelTasks[index];
      const PlanRow& row = rows[tasks.row(task)];
      const DirectResult direct = solvePeriodDirect(periodProblem(data, tasks.period(task), row));
      if (direct.status == DirectStatus::unproven) {
        left.push_back(index);
        leftTasks.push_back(taskList[index]);
        continue;
      }
      SolveOutcome outcome;
      outcome.found = direct.status == DirectStatus::optimal;
      outcome.objective = static_cast<double>(direct.objective);
      if (!outcome.found) outcome.message = "the solve found no solution";
      goOn = onResult(index, resultBytes(outcome));
    }
    if (goOn && !leftTasks.empty())
      status = runTasks(
          jobs, leftTasks, solveTask,
          [&](size_t index, const std::string& bytes) { return onResult(left[index], bytes); },
          poolFailure, onWait);
    if (status == PoolStatus::workerDied && poolFailure.task >= 0)
      poolFailure.task = static_cast<long>(left[static_cast<size_t>(poolFailure.task)]);
  } else {
    status = runTasks(jobs, taskList, solveTask, onResult, poolFailure, onWait);
  }
  switch (status) {
    case PoolStatus::ok:
      break;
    case PoolStatus::workerDied: {
      const int task = poolFailure.task >= 0 ? modelTasks[poolFailure.task] : -1;
      failure.message = poolFailure.message;
      if (task >= 0) {
        failure.message += " while solving " + modelText(task);
        failure.period = tasks.period(task);
        failure.rowIndex = tasks.row(task);
      }
      return TableStatus::workerDied;
    }
    case PoolStatus::systemError:
      failure.message = poolFailure.message;
      return TableStatus::systemError;
    case PoolStatus::interrupted:
      failure.message = poolFailure.message;
      failure.signal = poolFailure.signal;
      return TableStatus::interrupted;
  }
  if (firstUnsolved >= 0) {
    failure.period = tasks.period(firstUnsolved);
    failure.rowIndex = tasks.row(firstUnsolved);
    failure.solve = firstUnsolvedSolve;
    failure.message = modelText(firstUnsolved) + ": " + firstUnsolvedSolve.message;
    return TableStatus::unsolved;
  }

  table.rows = rows;
  table.cost.assign(static_cast<size_t>(data.periods), std::vector<int32_t>(rows.size(), 0));
  for (int task = 0; task < total; ++task)
    table.cost[tasks.period(task)][tasks.row(task)] = values[sameModelAs[task]];
  return TableStatus::ok;
}
