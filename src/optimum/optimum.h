#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/constants.h"
#include "data/instance.h"
#include "eval/evaluators.h"
#include "eval/period_solver.h"
#include "eval/solve_model.h"
#include "model/model_text.h"
#include "plan/plan.h"

// The best plan over all permutation plans. A plan's cost is the sum of its period optima, each
// depending only on that period's row, plus the rearrangement cost between consecutive rows; so
// the best plan follows from one table of period optima and a shortest path through the
// periods.

// The N! permutations of 0..N-1 in lexicographic order.
std::vector<PlanRow> permutationRows(int machines);

// Period costs of candidate rows: cost[s][n] is the period-s cost of rows[n].
struct PeriodCostTable {
  std::vector<PlanRow> rows;
  std::vector<std::vector<int32_t>> cost;  // one list per period
};

// A best plan with its cost split into its parts.
struct OptimumPlan {
  LayoutPlan plan;
  long long total = 0;  // rearrangement + the period costs
  long long rearrangement = 0;
  std::vector<int32_t> period;
};

// The cheapest plan whose rows all come from the table; among equally cheap plans the first in
// lexicographic order of its numbers. Returns false, `best` unchanged, when the table has no
// rows, no period or a cost list of the wrong length. `progress`, when given, is called after
// each row of a period has been compared with every row of the next one, with the number of rows
// done and the total, (rows) x (periods - 1): on 8 machines that is 40320 comparisons a row,
// which takes most of a minute over four periods.
using ChangesProgress = std::function<void(long long done, long long total)>;
bool bestPlanFromTable(const PeriodCostTable& table, const std::vector<int32_t>& rearrangementCost,
                       OptimumPlan& best, const ChangesProgress& progress = {});

// Writes the optimum as `mlayout optimum` prints it: "optimum N", "rearrangement N", one
// "period S N" line per period, the plan listing and "data DIGEST" (instanceDigest of the data
// it was computed on). Returns false when the stream reported an error.
bool printOptimum(FILE* stream, const OptimumPlan& best, const std::string& dataDigest);

// The optimum of period `period` of a plan of `data` whose rows are all `row`, as a plan
// evaluation finds it with `solver` (a model file is written in the working directory), a note
// of the solver's left untold. A model the solver leaves open has no objective value.
SolveOutcome solvePeriodOptimum(PeriodSolver& solver, const Instance& data, const PlanRow& row,
                                int period);

// The work of an optimum of `data`: N! rows in each of T periods, (N!)^2 changes from one row
// to the next between consecutive periods. Counted in long double, whose 64-bit mantissa holds
// every count up to 2^64 exactly and the larger ones (N! from N = 21 on) to 19 digits, so that
// no size of instance wraps them round.
struct OptimumWork {
  long double rows = 0;             // N!
  long double periodModels = 0;     // N! x T
  long double transitionSteps = 0;  // (N!)^2 x (T - 1)
};
OptimumWork optimumWork(const Instance& data);

// Whether an optimum of that much work finishes in a few minutes on one machine; when not,
// `why` gives the counts.
bool optimumWithinReach(const OptimumWork& work, std::string& why);

enum class TableStatus {
  ok,
  unsolved,     // a period model had no objective value
  workerDied,   // a worker process ended before its work was done
  systemError,  // no working folder, pipe or process could be made
  interrupted,  // SIGINT or SIGTERM arrived
};

// Why a table could not be completed.
struct TableFailure {
  std::string message;  // one line, without line end
  int period = -1;      // the model concerned, when there is one
  int rowIndex = -1;    // index into permutationRows(N)
  SolveOutcome solve;   // for an unsolved model, how its solve came out
  int signal = 0;       // for an interrupted table, the stop signal that arrived
};

// Ends the process by `signal` (its default action), as a stop signal ends the run: a table that
// was interrupted stops its command at once, with the status a shell shows for that signal.
[[noreturn]] void endBySignal(int signal);

// Called after every finished model, and about once a second while none finishes, with the
// number done and the total.
using TableProgress = std::function<void(int done, int total)>;

// Fills `table` with the period optimum of every permutation row in every period, solved by
// `jobs` worker processes (at least 1; runTasks of src/workers), each in its own temporary
// folder, removed at the end. A model whose text equals an earlier one's is not solved again but
// takes its value (rows that mirror each other on a symmetric distance matrix have the same model).
// The table does not depend on `jobs`. On a failure stops handing out work, lets the workers finish
// what they hold and sets `failure`; for unsolved models that is the one of the first row (then the
// first period) that failed, whatever the number of workers. `evaluator` solves the models; those
// the quick part of its solver settles (see PeriodSolver::quickPart) are solved in this process
// when they are few, as a message to a worker costs more than such a solve. The MILP solves run
// in `solver` (each worker in its own copy), or without it in a solver session of the table's own.
TableStatus computePeriodCostTable(const Instance& data, int jobs, const TableProgress& progress,
                                   PeriodCostTable& table, TableFailure& failure,
                                   Evaluator evaluator = Evaluator(),
                                   SolverSession* solver = nullptr);

// What a progress line counts: the period models solved, then the rows compared with every row
// of the next period to choose the cheapest changes between periods.
enum class ProgressPhase { models, changes };

// Progress text: with `bar` a terminal line "[####    ] done/total  elapsed M:SS  left M:SS"
// (no line end); otherwise a plain sentence ending in "\n", which gives the time taken once all
// are done. The changes phase names itself in both.
std::string progressText(long long done, long long total, double elapsedSeconds, bool bar,
                         ProgressPhase phase = ProgressPhase::models);
