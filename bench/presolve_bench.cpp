// Cold and warm period solves of the solver stand-in on 240 period models: 20 fixed random
// plans x 3 periods on the bundled example and on three generated instances of different
// tightness (tight, medium, loose capacities and capabilities). Each variant solves all 240
// models in order, as evaluations do (the three periods of a plan one after the other), with
// the result cache off, through the calls an evaluation makes on the file "model.lp"; the time
// of one model is read + solve. Printed per variant and instance: median, worst and total time.
//
//   presolve_bench [--objectives FILE]
//
// Built from a tree without the stand-in's own presolve (an older commit) it runs the one
// variant that tree has ("as before"), so that both trees can be measured in one session.
// --objectives writes every model's objective value, one per line, for comparing two trees.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "data/instance.h"
#include "data/instance_generator.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "solver/solver_session.h"

#if __has_include("solver/presolve/presolve.h")
#include "solver/milp/milp_solve.h"
#define MLAYOUT_HAS_OWN_PRESOLVE 1
#endif

namespace {

// The benchmark's one solver session, as a run has one.
StandInSession benchSolver;

struct Variant {
  const char* name;
  bool warm;
  bool incumbents;
  int nodeCap;
  bool tunedCold;
};

#ifdef MLAYOUT_HAS_OWN_PRESOLVE
const Variant kVariants[] = {
    {"presolve alone, GLPK as before (cold)", false, false, 0, false},
    {"presolve, GLPK without its presolve, dual simplex, first-fractional branching (cold)", false,
     false, 0, true},
    {"+ warm LP per block", true, false, 0, true},
    {"+ incumbent from earlier solutions", true, true, 0, true},
    {"+ node cap 200, cold fallback", true, true, 200, true},
};
#else
const Variant kVariants[] = {{"as before", false, false, 0, false}};
#endif

struct BenchInstance {
  const char* name;
  Instance data;
};

// A generated instance of the classic sizes.
Instance generatedInstance(uint32_t seed, Tightness tightness) {
  GeneratorSettings settings;
  settings.machines = kDesignMachines;
  settings.products = kDesignProducts;
  settings.periods = kDesignPeriods;
  settings.seed = seed;
  settings.tightness = tightness;
  return generateInstance(settings);
}

std::vector<BenchInstance> benchInstances() {
  std::vector<BenchInstance> all;
  all.push_back({"example", benchExample()});
  for (const auto& [seed, tightness] :
       {std::pair{101u, Tightness::tight}, std::pair{202u, Tightness::medium},
        std::pair{303u, Tightness::loose}})
    all.push_back({tightnessName(tightness), generatedInstance(seed, tightness)});
  return all;
}

bool writeText(const std::string& text) {
  FILE* file = std::fopen(kModelFileName, "w");
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

// The call sequence of one period of an evaluation on "model.lp"; NAN without an objective.
// Written out here rather than through the evaluation's solveModelFile so that the benchmark
// builds on older trees too, for before-and-after figures of one session.
double solveWrittenModel() {
  int status = 0;
  CPXENVptr env = benchSolver.CPXopenCPLEX(&status);
  benchSolver.CPXsetintparam(env, CPX_PARAM_SCRIND, 0);
  benchSolver.CPXsetintparam(env, CPX_PARAM_THREADS, 0);
  benchSolver.CPXsetintparam(env, CPX_PARAM_PREIND, 1);
  CPXLPptr lp = benchSolver.CPXcreateprob(env, &status, kModelFileName);
  double objective = NAN;
  if (benchSolver.CPXreadcopyprob(env, lp, kModelFileName, nullptr) == 0 &&
      benchSolver.CPXmipopt(env, lp) == 0) {
    if (benchSolver.CPXgetobjval(env, lp, &objective) != 0) objective = NAN;
  }
  benchSolver.CPXfreeprob(env, &lp);
  benchSolver.CPXcloseCPLEX(&env);
  return objective;
}

struct Summary {
  double median = 0.0;
  double worst = 0.0;
  double total = 0.0;
};

Summary summarize(std::vector<double> ms) {
  Summary s;
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  size_t n = ms.size();
  s.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2.0;
  s.worst = ms.back();
  for (double m : ms) s.total += m;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const char* objectivesPath = nullptr;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--objectives") == 0 && a + 1 < argc) objectivesPath = argv[++a];
  }
  std::vector<BenchInstance> instances = benchInstances();
  // The model texts, instance by instance, plan by plan, period by period.
  std::vector<std::string> texts;
  for (const BenchInstance& bench : instances) {
    ModelTexts modelTexts(bench.data);
    for (const LayoutPlan& plan : benchPlans()) {
      for (int period = 0; period < bench.data.periods; ++period) {
        texts.push_back(periodModelText(modelTexts, plan, period));
      }
    }
  }
  const size_t perInstance = texts.size() / instances.size();

  char dir[] = "/tmp/mlayout-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::filesystem::current_path(dir);
  benchSolver.solverSetCacheEnabled(false);

  std::vector<double> firstObjectives;
  for (const Variant& variant : kVariants) {
#ifdef MLAYOUT_HAS_OWN_PRESOLVE
    benchSolver.milp().releaseKeptBlocks();
    SolveSettings settings;
    settings.warm = variant.warm;
    settings.incumbents = variant.incumbents;
    settings.nodeCap = variant.nodeCap;
    settings.tunedCold = variant.tunedCold;
    benchSolver.milp().setSettings(settings);
    MilpCounters before = benchSolver.milp().counters();
#endif
    std::vector<double> ms(texts.size());
    std::vector<double> objectives(texts.size());
    for (size_t m = 0; m < texts.size(); ++m) {
      if (!writeText(texts[m])) return 1;
      auto start = std::chrono::steady_clock::now();
      objectives[m] = solveWrittenModel();
      ms[m] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
    }
    std::printf("%s\n", variant.name);
    for (size_t i = 0; i <= instances.size(); ++i) {
      bool all = i == instances.size();
      auto first = ms.begin() + static_cast<long>(all ? 0 : i * perInstance);
      auto last = all ? ms.end() : first + static_cast<long>(perInstance);
      Summary s = summarize(std::vector<double>(first, last));
      std::printf("  %-8s %3zu models  median %8.1f ms  worst %8.1f ms  total %9.1f ms\n",
                  all ? "all" : instances[i].name, static_cast<size_t>(last - first), s.median,
                  s.worst, s.total);
    }
#ifdef MLAYOUT_HAS_OWN_PRESOLVE
    MilpCounters after = benchSolver.milp().counters();
    std::printf(
        "  warm %lld (LP bound proved the incumbent %lld), cold %lld, cold fallbacks %lld\n",
        after.warm - before.warm, after.provenByBound - before.provenByBound,
        after.cold - before.cold, after.coldFallbacks - before.coldFallbacks);
#endif
    if (firstObjectives.empty()) {
      firstObjectives = objectives;
    } else {
      int differ = 0;
      for (size_t m = 0; m < texts.size(); ++m) {
        bool same = objectives[m] == firstObjectives[m] ||
                    (std::isnan(objectives[m]) && std::isnan(firstObjectives[m]));
        if (!same) ++differ;
      }
      std::printf("  objectives differing from the first variant: %d\n", differ);
    }
    std::fflush(stdout);
  }
  if (objectivesPath) {
    FILE* out = std::fopen(objectivesPath, "w");
    if (!out) return 1;
    for (double objective : firstObjectives) std::fprintf(out, "%.17g\n", objective);
    std::fclose(out);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
