// The direct period evaluator (src/direct) measured, and checked against the MILP solver.
//
//   direct_bench crosscheck [--shard K/S] [--models N]
//       N period models (default 10,080: generated 6 x 6 x 3 instances of four tightnesses, each
//       period with random rows, permutations and rows with repeated machines) solved directly
//       and by the MILP solver; prints the counts and every difference, with glpsol's verdict on
//       the model. --shard K/S takes every S-th model from the K-th (K from 0), for runs side
//       by side.
//   direct_bench times
//       On the same kind of 6 x 6 models: the direct solve (median and worst per model) against
//       the warm and the cold MILP solve (write "model.lp", read, optimise, as an evaluation).
//   direct_bench sizes
//       The direct solve alone on one period of generated instances of 8 x 8, 10 x 12, 15 x 15
//       and 20 x 20 (machines x products), rows of one instance one after the other, without and
//       with the warm incumbent of the row before: machines that can serve about as many
//       products as in the 6 x 6 instances, and at 8 x 8 and 10 x 12 also the generator's own
//       capability densities (a machine can serve a share of all products, so its maximal sets
//       grow with them).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/instance.h"
#include "data/instance_generator.h"
#include "direct/direct_solve.h"
#include "direct/period_problem.h"
#include "eval/solve_model.h"
#include "model/model_file.h"
#include "plan/plan.h"
#include "solver/lp/lp_reader.h"
#include "solver/milp/milp_solve.h"
#include "solver/solver_session.h"

namespace {

// The benchmark's one solver session, as a run has one.
StandInSession benchSolver;

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Summary {
  double median = 0.0, worst = 0.0;
};

Summary summarize(std::vector<double> values) {
  Summary s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  s.worst = values.back();
  return s;
}

// Generated 6 x 6 x 3 instances of four tightnesses: the generator's tight, medium and loose,
// and "small": a medium instance whose upper capacities are drawn anew from 40 to 100, so that
// some of its periods have no solution.
const char* const kBenchTightness[] = {"tight", "medium", "loose", "small"};

Instance benchInstance(int number) {
  GeneratorSettings settings;
  settings.machines = kDesignMachines;
  settings.products = kDesignProducts;
  settings.periods = kDesignPeriods;
  settings.seed = static_cast<uint32_t>(1000 + number);
  const Tightness tightness[] = {Tightness::tight, Tightness::medium, Tightness::loose,
                                 Tightness::medium};
  settings.tightness = tightness[number % 4];
  Instance data = generateInstance(settings);
  if (number % 4 == 3) {
    std::mt19937 random(settings.seed);
    for (int32_t& capacity : data.capacityMax)
      capacity = std::uniform_int_distribution<int32_t>(40, 100)(random);
  }
  return data;
}

// `count` rows of `machines` machines: two of three permutations, the rest with machines drawn
// independently.
std::vector<PlanRow> benchRows(std::mt19937& random, int machines, int count) {
  std::vector<PlanRow> rows;
  PlanRow row(static_cast<size_t>(machines));
  for (int u = 0; u < machines; ++u) row[u] = u;
  std::uniform_int_distribution<int> machine(0, machines - 1);
  for (int n = 0; n < count; ++n) {
    if (n % 3 != 2) {
      std::shuffle(row.begin(), row.end(), random);
    } else {
      for (int& entry : row) entry = machine(random);
    }
    rows.push_back(row);
  }
  return rows;
}

// The plan with `row` in every period of the instance of `texts`.
LayoutPlan planOfRow(const ModelTexts& texts, const PlanRow& row) {
  return LayoutPlan(static_cast<size_t>(texts.instance().periods), row);
}

std::string periodModelOf(ModelTexts& texts, int period, const PlanRow& row) {
  const LayoutPlan plan = planOfRow(texts, row);
  return periodModelText(texts, plan, period);
}

std::string rowText(const PlanRow& row) {
  std::string text;
  for (int machine : row) text += (text.empty() ? "" : " ") + std::to_string(machine);
  return text;
}

bool writeText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

// The period-model solve of an evaluation: writes "model.lp", reads and optimises it. Returns
// the objective value, NAN without one; `written` false when the file could not be written.
double solveWrittenModel(ModelTexts& texts, int period, const PlanRow& row, bool& written) {
  const LayoutPlan plan = planOfRow(texts, row);
  const SolveOutcome outcome =
      solveModelFile(benchSolver, [&] { return writePeriodModel(texts, plan, period); });
  written = outcome.run != SolveRun::modelNotWritten;
  return outcome.found ? outcome.objective : NAN;
}

// glpsol on the model text: "optimum N", "no solution" or what its report says instead.
std::string glpsolVerdict(const std::string& text) {
  const std::string model = "glpsol_model.lp", report = "glpsol_report.txt";
  if (!writeText(model, text)) return "model not written";
  const std::string command = "glpsol --lp " + model + " -o " + report + " > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "glpsol failed";
  FILE* file = std::fopen(report.c_str(), "r");
  if (!file) return "no glpsol report";
  char line[256];
  std::string status, objective;
  while (std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, "Status:", 7) == 0) status = line + 7;
    if (std::strncmp(line, "Objective:", 10) == 0) objective = line + 10;
  }
  std::fclose(file);
  if (status.find("INTEGER OPTIMAL") != std::string::npos) {
    const size_t at = objective.find("obj = ");
    return "optimum " + objective.substr(at + 6, objective.find(' ', at + 6) - at - 6);
  }
  if (status.find("INTEGER EMPTY") != std::string::npos) return "no solution";
  return "status" + status.substr(0, status.find('\n'));
}

int crossCheck(int shard, int shards, int models) {
  const int rowsPerPeriod = 28;
  const int instances =
      (models + kDesignPeriods * rowsPerPeriod - 1) / (kDesignPeriods * rowsPerPeriod);
  long long checked = 0, optimal = 0, infeasible = 0, unproven = 0, differences = 0;
  long long refused = 0;  // solutions the MILP's check refused (both sides then by glpsol)
  // The models are numbered instance by instance, period by period, row by row, and a shard
  // takes every S-th: the models of loose instances take the MILP longest, so every shard takes
  // its share of each period. The rows of a period are the same whatever the shards.
  long long modelNumber = -1;
  for (int number = 0; number < instances; ++number) {
    const Instance data = benchInstance(number);
    ModelTexts texts(data);
    for (int period = 0; period < data.periods; ++period) {
      std::mt19937 random(static_cast<uint32_t>(number * data.periods + period));
      DirectChoice warm;
      for (const PlanRow& row : benchRows(random, data.machines, rowsPerPeriod)) {
        if (++modelNumber % shards != shard) continue;
        const std::string text = periodModelOf(texts, period, row);
        LpModel model;
        std::string error;
        if (!parseLpText(text.data(), text.size(), kModelFileName, model, error)) {
          std::printf("instance %d period %d row %s: %s\n", number, period, rowText(row).c_str(),
                      error.c_str());
          return 1;
        }
        const ModelKey block =
            modelKey(text.data() + model.objectiveEnd, text.size() - model.objectiveEnd);
        const std::shared_ptr<SolveResult> milp =
            solveLpModel(benchSolver.milp(), model, true, false, &block);
        const DirectResult direct =
            solvePeriodDirect(periodProblem(data, period, row), {}, warm.empty() ? nullptr : &warm);
        ++checked;
        bool same = false;
        switch (direct.status) {
          case DirectStatus::optimal:
            ++optimal;
            warm = direct.solution.choice();
            same = milp->hasSolution && milp->objective == static_cast<double>(direct.objective);
            break;
          case DirectStatus::infeasible:
            ++infeasible;
            same = !milp->hasSolution && milp->mipoptStatus == 0;
            break;
          case DirectStatus::unproven:
            ++unproven;
            same = true;  // handed to the MILP
            break;
          case DirectStatus::atLeastCutoff:  // not without a cutoff
            break;
        }
        if (!milp->hasSolution && !milp->warning.empty()) ++refused;
        if (same) continue;
        ++differences;
        std::printf(
            "difference: instance %d (%s) period %d row %s: direct %s %lld (%s), MILP %s "
            "%.17g (%s); glpsol: %s\n",
            number, kBenchTightness[number % 4], period, rowText(row).c_str(),
            direct.status == DirectStatus::optimal ? "optimum" : "no solution",
            static_cast<long long>(direct.objective), direct.reason.c_str(),
            milp->hasSolution ? "optimum" : "no solution", milp->objective, milp->warning.c_str(),
            glpsolVerdict(text).c_str());
        std::fflush(stdout);
      }
    }
  }
  std::printf(
      "shard %d/%d: %lld models: %lld optimal, %lld without solution, %lld unproven; "
      "%lld differences; %lld refused by the MILP's solution check\n",
      shard, shards, checked, optimal, infeasible, unproven, differences, refused);
  return differences == 0 ? 0 : 1;
}

// Times, per model, of the direct solve (the fastest of five, as its times are microseconds)
// and of the MILP solve with warm starts on and off.
int times() {
  const int instanceCount = 24, rowsPerPeriod = 20;
  std::vector<double> direct, directWarm, milpWarm, milpCold;
  long long unproven = 0, differences = 0;
  benchSolver.solverSetCacheEnabled(false);
  for (int pass = 0; pass < 2; ++pass) {
    const bool warmMilp = pass == 0;
    benchSolver.solverSetWarmStart(warmMilp);
    benchSolver.milp().releaseKeptBlocks();
    for (int number = 0; number < instanceCount; ++number) {
      const Instance data = benchInstance(number);
      ModelTexts texts(data);
      std::mt19937 random(static_cast<uint32_t>(number));
      for (int period = 0; period < data.periods; ++period) {
        DirectChoice warm;
        for (const PlanRow& row : benchRows(random, data.machines, rowsPerPeriod)) {
          bool written = false;
          Clock::time_point start = Clock::now();
          const double objective = solveWrittenModel(texts, period, row, written);
          (warmMilp ? milpWarm : milpCold).push_back(microsecondsSince(start));
          if (!written) return 1;
          if (!warmMilp) continue;
          double fastest = INFINITY, fastestWarm = INFINITY;
          DirectResult result;
          for (int repeat = 0; repeat < 5; ++repeat) {
            start = Clock::now();
            result = solvePeriodDirect(periodProblem(data, period, row));
            fastest = std::min(fastest, microsecondsSince(start));
            start = Clock::now();
            const DirectResult warmed = solvePeriodDirect(periodProblem(data, period, row), {},
                                                          warm.empty() ? nullptr : &warm);
            fastestWarm = std::min(fastestWarm, microsecondsSince(start));
            if (warmed.objective != result.objective) ++differences;
          }
          direct.push_back(fastest);
          directWarm.push_back(fastestWarm);
          if (result.status == DirectStatus::unproven) ++unproven;
          if (result.status == DirectStatus::optimal) {
            warm = result.solution.choice();
            if (objective != static_cast<double>(result.objective)) ++differences;
          } else if (!std::isnan(objective)) {
            ++differences;
          }
        }
      }
    }
  }
  benchSolver.solverSetWarmStart(true);
  const Summary d = summarize(direct), dw = summarize(directWarm), w = summarize(milpWarm),
                c = summarize(milpCold);
  std::printf("6 x 6, %zu period models (%d generated instances x 3 periods x %d rows):\n",
              direct.size(), instanceCount, rowsPerPeriod);
  std::printf("  direct                          median %9.1f us  worst %9.1f us\n", d.median,
              d.worst);
  std::printf("  direct, warm incumbent          median %9.1f us  worst %9.1f us\n", dw.median,
              dw.worst);
  std::printf("  MILP warm (write, read, solve)  median %9.1f us  worst %9.1f us  (%.0fx direct)\n",
              w.median, w.worst, w.median / d.median);
  std::printf("  MILP cold (write, read, solve)  median %9.1f us  worst %9.1f us  (%.0fx direct)\n",
              c.median, c.worst, c.median / d.median);
  std::printf("  unproven %lld, differences from the MILP %lld\n", unproven, differences);
  return differences == 0 ? 0 : 1;
}

// A generated instance of any size with one period. With `sixBySixShape` a
// machine can serve about as many products as in a 6 x 6 instance: each capability the
// generator drew is kept with chance 6 / products (those it always gives, product i mod P of
// machine i and machine q mod N of product q, stay). Otherwise the generator's own share of all
// products.
Instance sizedInstance(int machines, int products, uint32_t seed, Tightness tightness,
                       bool sixBySixShape) {
  GeneratorSettings settings;
  settings.machines = machines;
  settings.products = products;
  settings.periods = 1;
  settings.seed = seed;
  settings.tightness = tightness;
  Instance data = generateInstance(settings);
  if (sixBySixShape && products > 6) {
    std::mt19937 random(seed * 7919);
    std::bernoulli_distribution keep(6.0 / products);
    for (int i = 0; i < machines; ++i)
      for (int q = 0; q < products; ++q) {
        const bool given = q == i % products || q % machines == i;
        if (data.capable[i][q] != 0 && !given && !keep(random)) data.capable[i][q] = 0;
      }
  }
  return data;
}

int sizes() {
  struct Size {
    int machines, products, problems, rows;
    bool sixBySixShape;
  };
  const Size sizeList[] = {
      {8, 8, 24, 20, true}, {10, 12, 24, 20, true}, {15, 15, 12, 10, true},
      {20, 20, 8, 8, true}, {8, 8, 24, 20, false},  {10, 12, 6, 4, false},
  };
  const Tightness tightnessList[] = {Tightness::tight, Tightness::medium, Tightness::loose};
  std::printf(
      "direct solve, generated instances of three tightnesses, each with rows one after the "
      "other;\n"
      "the warm incumbent is the choice of the row before; nodes: mean per model\n");
  for (const Size& size : sizeList) {
    std::vector<double> cold, warm;
    long long coldNodes = 0, warmNodes = 0, unproven = 0, warmUnproven = 0, infeasible = 0;
    long long differences = 0;
    for (int number = 0; number < size.problems; ++number) {
      const uint32_t seed = static_cast<uint32_t>(100 * size.machines + number);
      std::mt19937 random(seed);
      const Instance data = sizedInstance(size.machines, size.products, seed,
                                          tightnessList[number % 3], size.sixBySixShape);
      PlanRow row(static_cast<size_t>(size.machines));
      for (int u = 0; u < size.machines; ++u) row[u] = u;
      DirectChoice incumbent;
      for (int n = 0; n < size.rows; ++n) {
        std::shuffle(row.begin(), row.end(), random);
        const PeriodProblem problem = periodProblem(data, 0, row);
        Clock::time_point start = Clock::now();
        const DirectResult plain = solvePeriodDirect(problem);
        cold.push_back(microsecondsSince(start));
        start = Clock::now();
        const DirectResult warmed =
            solvePeriodDirect(problem, {}, incumbent.empty() ? nullptr : &incumbent);
        warm.push_back(microsecondsSince(start));
        coldNodes += plain.stats.nodes;
        warmNodes += warmed.stats.nodes;
        unproven += plain.status == DirectStatus::unproven;
        warmUnproven += warmed.status == DirectStatus::unproven;
        infeasible += plain.status == DirectStatus::infeasible;
        // Two answers that both decide the model must agree.
        if (plain.status != DirectStatus::unproven && warmed.status != DirectStatus::unproven &&
            (plain.status != warmed.status || plain.objective != warmed.objective))
          ++differences;
        if (plain.status == DirectStatus::optimal) incumbent = plain.solution.choice();
        if (warmed.status == DirectStatus::optimal) incumbent = warmed.solution.choice();
      }
    }
    const Summary c = summarize(cold), w = summarize(warm);
    const double models = static_cast<double>(cold.size());
    std::printf(
        "%2d x %-2d %-15s %4zu models: median %9.1f us, worst %10.1f us, nodes %8.0f;"
        " warm incumbent: median %9.1f us, worst %10.1f us, nodes %8.0f;"
        " unproven %lld (warm %lld), without solution %lld, differences %lld\n",
        size.machines, size.products, size.sixBySixShape ? "(6 x 6 shape)" : "(6 x 6 density)",
        cold.size(), c.median, c.worst, coldNodes / models, w.median, w.worst, warmNodes / models,
        unproven, warmUnproven, infeasible, differences);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  int shard = 0, shards = 1, models = 10080;
  for (int a = 2; a + 1 < argc; a += 2) {
    if (std::strcmp(argv[a], "--shard") == 0 &&
        std::sscanf(argv[a + 1], "%d/%d", &shard, &shards) == 2 && shard >= 0 && shard < shards)
      continue;
    if (std::strcmp(argv[a], "--models") == 0 && (models = std::atoi(argv[a + 1])) > 0) continue;
    std::fprintf(stderr, "direct_bench: bad argument '%s'\n", argv[a]);
    return 2;
  }
  if (mode != "crosscheck" && mode != "times" && mode != "sizes") {
    std::fprintf(stderr,
                 "usage: direct_bench crosscheck [--shard K/S] [--models N] | times | sizes\n");
    return 2;
  }
  std::filesystem::current_path(benchScratchFolder());
  int status = 0;
  if (mode == "crosscheck") status = crossCheck(shard, shards, models);
  if (mode == "times") status = times();
  if (mode == "sizes") status = sizes();
  removeBenchScratchFolder();
  return status;
}
