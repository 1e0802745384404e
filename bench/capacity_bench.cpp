// The period models of every permutation row (720 rows x 3 periods) on the bundled example with
// every machine's capacities replaced, solved by the stand-in as evaluations solve them (the
// result cache off), once warm in a shuffled order and once cold. Upper capacities from 1000 on
// change no flow, so every model has the optimum it has with upper capacity 1000 (and lower
// capacity 0, the example's or half the upper one, as the data set): that is the reference,
// solved first. Printed per data set and way: the models whose optimum differs from the
// reference, those without a solution, the seconds, and the stand-in's counts (repaired
// solutions, warm answers dropped for a cold solve, LP solutions rounded, models that took
// other paths).
//
//   capacity_bench [UPPER...]        (default 20000000 50000000 1000000000 2000000000)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/instance.h"
#include "model/model_file.h"
#include "plan/plan.h"
#include "solver/milp/milp_solve.h"
#include "solver/solver_session.h"

namespace {

// The benchmark's one solver session, as a run has one.
StandInSession benchSolver;

enum class Lower { zero, example, half };
const char* const kLowerNames[] = {"0", "example's", "half"};

// The example with every machine's upper capacity `upper` and lower capacity as `lower` says.
Instance withCapacities(const Instance& example, int upper, Lower lower) {
  Instance instance = example;
  for (int i = 0; i < instance.machines; ++i) {
    instance.capacityMax[i] = upper;
    if (lower == Lower::zero) instance.capacityMin[i] = 0;
    if (lower == Lower::half) instance.capacityMin[i] = upper / 2;
  }
  return instance;
}

struct Task {
  PlanRow row;
  int period;
};

// The objective of one model, read from "model.lp" and solved; -1 without one.
double solveTask(ModelTexts& texts, const Task& task) {
  const LayoutPlan plan(static_cast<size_t>(texts.instance().periods), task.row);
  if (!writePeriodModel(texts, plan, task.period)) return -1;
  int status = 0;
  CPXENVptr env = benchSolver.CPXopenCPLEX(&status);
  benchSolver.CPXsetintparam(env, CPX_PARAM_PREIND, 1);
  CPXLPptr lp = benchSolver.CPXcreateprob(env, &status, "model.lp");
  double objective = -1;
  if (benchSolver.CPXreadcopyprob(env, lp, "model.lp", nullptr) != 0 ||
      benchSolver.CPXmipopt(env, lp) != 0 || benchSolver.CPXgetobjval(env, lp, &objective) != 0) {
    objective = -1;
  }
  benchSolver.CPXfreeprob(env, &lp);
  benchSolver.CPXcloseCPLEX(&env);
  return objective;
}

std::vector<double> solveAll(ModelTexts& texts, const std::vector<Task>& tasks) {
  std::vector<double> objectives;
  for (const Task& task : tasks) objectives.push_back(solveTask(texts, task));
  return objectives;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> uppers;
  for (int n = 1; n < argc; ++n) uppers.push_back(std::atoi(argv[n]));
  if (uppers.empty()) uppers = {20000000, 50000000, 1000000000, 2000000000};
  Instance example;
  if (readInstanceFile(MLAYOUT_EXAMPLE, example) != ReadStatus::ok) return 1;
  std::filesystem::current_path(benchScratchFolder());
  benchSolver.solverSetCacheEnabled(false);

  std::vector<Task> tasks;
  PlanRow row = {0, 1, 2, 3, 4, 5};
  do {
    for (int period = 0; period < example.periods; ++period) tasks.push_back({row, period});
  } while (std::next_permutation(row.begin(), row.end()));
  std::vector<size_t> order(tasks.size());
  for (size_t n = 0; n < order.size(); ++n) order[n] = n;
  std::shuffle(order.begin(), order.end(), std::mt19937(20261221));

  std::printf("%-11s %-10s %-5s %7s %5s %8s | %8s %9s %9s %11s\n", "upper", "lower", "way",
              "differ", "none", "seconds", "repaired", "fallbacks", "lpRounded", "otherPaths");
  for (Lower lower : {Lower::zero, Lower::example, Lower::half}) {
    const Instance referenceData = withCapacities(example, 1000, lower);
    ModelTexts referenceTexts(referenceData);
    benchSolver.milp().releaseKeptBlocks();
    const std::vector<double> reference = solveAll(referenceTexts, tasks);
    for (int upper : uppers) {
      const Instance data = withCapacities(example, upper, lower);
      ModelTexts texts(data);
      for (bool warm : {true, false}) {
        benchSolver.solverSetWarmStart(warm);
        benchSolver.milp().releaseKeptBlocks();
        const MilpCounters before = benchSolver.milp().counters();
        const auto start = std::chrono::steady_clock::now();
        int differ = 0;
        int none = 0;
        for (size_t n : order) {
          double objective = solveTask(texts, tasks[n]);
          if (objective < 0) {
            ++none;
          } else if (objective != reference[n]) {
            ++differ;
          }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const MilpCounters after = benchSolver.milp().counters();
        std::printf("%-11d %-10s %-5s %7d %5d %8.1f | %8lld %9lld %9lld %11lld\n", upper,
                    kLowerNames[static_cast<int>(lower)], warm ? "warm" : "cold", differ, none,
                    seconds, after.repaired - before.repaired,
                    after.coldFallbacks - before.coldFallbacks, after.lpRounded - before.lpRounded,
                    after.secondOpinions - before.secondOpinions);
        std::fflush(stdout);
      }
      benchSolver.solverSetWarmStart(true);
    }
  }
  removeBenchScratchFolder();
  return 0;
}
