// The period models a seeded run solves, taken out of the run so that the direct evaluator can
// be timed and checked on exactly them.
//
//   run_periods_bench record DATA_FILE OUT [--seed S] [--evaluations N]
//       Runs the search of `mlayout --seed S` (default 1) on DATA_FILE in this process, every
//       period model solved directly as the direct evaluator of a run without workers solves
//       it (answered by period and row once known, the last optimum of the period handed in as
//       the first upper bound), and stops after N evaluations (default 200). Writes to OUT one
//       line per distinct period model in the order solved, each as soon as it is solved (a
//       run stopped from outside leaves the models so far): the period, the optimum (or "none"
//       without a solution, "unproven"), the microseconds, the nodes and the row. Prints the
//       evaluations, the models, and the median, 90th percentile, worst and total time of their
//       solves.
//   run_periods_bench replay DATA_FILE IN [--slowest K] [--first K]
//       Solves the models of IN again in their order (the same first upper bounds) and prints
//       every model whose answer differs from the recorded one, then the median, 90th
//       percentile, worst and total time, and the ratio of the total to the recorded one.
//       --slowest K: only the K models that were slowest when recorded, each solved cold (no
//       first upper bound). --first K: only the first K models. --choices OUT: each model's
//       chosen sets to OUT, a line per model (the sets in hexadecimal, machine by machine), so
//       that two builds can be compared on which optimum they give.
// Times are the solving thread's CPU time, so that other work on the machine does not count.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/instance.h"
#include "direct/direct_solve.h"
#include "direct/period_problem.h"
#include "eval/evaluation.h"
#include "io/console.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "random/random.h"
#include "search/great_deluge.h"
#include "search/search_context.h"

namespace {

using Clock = std::chrono::steady_clock;

// The CPU time of the calling thread in microseconds.
double threadMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

struct PeriodRecord {
  int period = 0;
  std::string answer;  // the optimum, "none" or "unproven"
  double micros = 0.0;
  long long nodes = 0;
  PlanRow row;
};

std::string answerText(const DirectResult& result) {
  if (result.status == DirectStatus::optimal) return std::to_string(result.objective);
  return result.status == DirectStatus::infeasible ? "none" : "unproven";
}

// Solves period models as the direct evaluator does, one after the other, with the last
// optimum of each period as the next first upper bound.
class PeriodSolver {
 public:
  PeriodSolver(const Instance& instance, DirectSettings settings)
      : instance_(instance), settings_(settings), incumbents_(instance.periods) {}

  DirectResult solve(int period, const PlanRow& row, bool warm, double& micros) {
    const DirectChoice& incumbent = incumbents_[static_cast<size_t>(period)];
    const double start = threadMicros();
    DirectResult result = solvePeriodDirect(periodProblem(instance_, period, row), settings_,
                                            warm && !incumbent.empty() ? &incumbent : nullptr);
    micros = threadMicros() - start;
    if (result.status == DirectStatus::optimal)
      incumbents_[static_cast<size_t>(period)] = result.solution.choice();
    return result;
  }

 private:
  const Instance& instance_;
  DirectSettings settings_;
  std::vector<DirectChoice> incumbents_;
};

DirectSettings runSettings(const Instance&) { return DirectSettings(); }

// The evaluation of a run with the direct evaluator and no workers, recording every distinct
// period model; it stops the search after a number of evaluations.
class RecordingEvaluator : public PlanEvaluator {
 public:
  RecordingEvaluator(const Instance& instance, int evaluations, FILE* out)
      : instance_(instance),
        solver_(instance, runSettings(instance)),
        out_(out),
        left_(evaluations) {}

  int evaluatePlan(const LayoutPlan& plan) override {
    if (state.stopped()) return kMaxCost;
    if (left_-- <= 0) {
      state.modelFileFailed = true;  // ends the search
      return kMaxCost;
    }
    ++state.evaluationCount;
    ++evaluations;
    long long total = rearrangementConstant(instance_, plan);
    bool complete = true;
    for (int s = 0; s < instance_.periods; ++s) {
      const std::string key = PeriodAnswers::key(plan[static_cast<size_t>(s)], s);
      auto known = answers_.find(key);
      if (known == answers_.end()) {
        PeriodRecord record;
        record.period = s;
        record.row = plan[static_cast<size_t>(s)];
        const DirectResult result = solver_.solve(s, record.row, true, record.micros);
        record.answer = answerText(result);
        record.nodes = result.stats.nodes;
        if (result.status == DirectStatus::unproven) {
          std::fprintf(stderr, "period %d: unproven (%s); stopping\n", s, result.reason.c_str());
          state.modelFileFailed = true;
          return kMaxCost;
        }
        records.push_back(record);
        writeRecord(record);
        const long long value = result.status == DirectStatus::optimal
                                    ? std::clamp<long long>(result.objective, INT32_MIN, kMaxCost)
                                    : kNone;
        known = answers_.emplace(key, value).first;
      }
      if (known->second == kNone) {
        complete = false;
      } else {
        total += known->second;
      }
    }
    const int cost =
        complete ? static_cast<int>(std::clamp<long long>(total, INT32_MIN, kMaxCost)) : kMaxCost;
    if (cost < state.bestEverCost) {
      state.bestEverCost = cost;
      state.bestEverPlan = plan;
    }
    return cost;
  }
  void solvePlansAhead(const std::vector<LayoutPlan>&, const std::vector<LayoutPlan>&) override {}
  void beginSolvingAhead(int, int) override {}
  void endSolvingAhead() override {}

  std::vector<PeriodRecord> records;
  long long evaluations = 0;  // over every replication

 private:
  void writeRecord(const PeriodRecord& r) {
    std::fprintf(out_, "%d %s %.0f %lld", r.period, r.answer.c_str(), r.micros, r.nodes);
    for (int machine : r.row) std::fprintf(out_, " %d", machine);
    std::fprintf(out_, "\n");
    std::fflush(out_);
  }

  static constexpr long long kNone = -(1LL << 62);
  const Instance& instance_;
  PeriodSolver solver_;
  FILE* out_;
  std::map<std::string, long long> answers_;
  int left_;
};

struct Figures {
  double median = 0.0, ninetieth = 0.0, worst = 0.0, total = 0.0;
};

Figures figuresOf(std::vector<double> micros) {
  Figures f;
  if (micros.empty()) return f;
  for (double m : micros) f.total += m;
  std::sort(micros.begin(), micros.end());
  f.median = micros[micros.size() / 2];
  f.ninetieth = micros[micros.size() * 9 / 10];
  f.worst = micros.back();
  return f;
}

void printFigures(const char* what, const Figures& f) {
  std::printf("%s: median %.0f us, 90th percentile %.0f us, worst %.0f us, total %.3f s\n", what,
              f.median, f.ninetieth, f.worst, f.total / 1e6);
}

bool readRecords(const std::string& path, int machines, std::vector<PeriodRecord>& records) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    PeriodRecord record;
    words >> record.period >> record.answer >> record.micros >> record.nodes;
    record.row.resize(static_cast<size_t>(machines));
    for (int& machine : record.row) words >> machine;
    if (!words) return false;
    records.push_back(record);
  }
  return true;
}

// The search's console lines on standard output, every line shown, as a run prints them.
class StandardOutputConsole : public Console {
 public:
  void write(const std::string& text) override { std::fputs(text.c_str(), stdout); }
  bool showsDetail() const override { return true; }
};

int record(const Instance& instance, const std::string& out, uint32_t seed, int evaluations) {
  FILE* file = std::fopen(out.c_str(), "w");
  if (file == nullptr) {
    std::fprintf(stderr, "%s: cannot write the records\n", out.c_str());
    return 1;
  }
  RecordingEvaluator evaluator(instance, evaluations, file);
  RandomGenerator random(seed);
  SearchSettings settings;
  settings.timeLimitSeconds = 1e12;  // the records must not depend on the clock
  StandardOutputConsole console;
  SearchContext context{instance, evaluator, random, console, settings};
  std::remove(kReplicationFileName);  // the records of this run only
  RunState run;
  run.overallBestPlan = zeroPlan(instance.machines, instance.periods);
  const auto start = Clock::now();
  for (run.replicationNumber = 1; run.replicationNumber <= settings.replications;
       ++run.replicationNumber)
    if (runReplication(context, run) != 0) break;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const bool written = std::fclose(file) == 0;
  std::vector<double> micros;
  for (const PeriodRecord& r : evaluator.records) micros.push_back(r.micros);
  std::printf("%lld evaluations, %zu period models in %.1f s\n", evaluator.evaluations,
              evaluator.records.size(), seconds);
  printFigures("direct solves", figuresOf(micros));
  return written ? 0 : 1;
}

int replay(const Instance& instance, const std::string& in, int slowest, int first,
           const std::string& choicesOut) {
  std::vector<PeriodRecord> records;
  if (!readRecords(in, instance.machines, records)) {
    std::fprintf(stderr, "%s: cannot read the records\n", in.c_str());
    return 1;
  }
  const bool cold = slowest > 0;
  if (cold) {
    std::stable_sort(
        records.begin(), records.end(),
        [](const PeriodRecord& a, const PeriodRecord& b) { return a.micros > b.micros; });
    if (static_cast<int>(records.size()) > slowest) records.resize(static_cast<size_t>(slowest));
  }
  if (first > 0 && static_cast<int>(records.size()) > first)
    records.resize(static_cast<size_t>(first));
  FILE* choices = nullptr;
  if (!choicesOut.empty() && (choices = std::fopen(choicesOut.c_str(), "w")) == nullptr) {
    std::fprintf(stderr, "%s: cannot write the choices\n", choicesOut.c_str());
    return 1;
  }
  PeriodSolver solver(instance, runSettings(instance));
  std::vector<double> before, after;
  long long nodesBefore = 0, nodesAfter = 0;
  int differences = 0, unproven = 0;
  for (const PeriodRecord& r : records) {
    double micros = 0.0;
    const DirectResult result = solver.solve(r.period, r.row, !cold, micros);
    if (result.status == DirectStatus::unproven) ++unproven;
    if (answerText(result) != r.answer) {
      ++differences;
      std::printf("period %d row", r.period);
      for (int machine : r.row) std::printf(" %d", machine);
      std::printf(": recorded %s, now %s\n", r.answer.c_str(), answerText(result).c_str());
    }
    if (cold)
      std::printf("period %d: recorded %.0f us %lld nodes, now %.0f us %lld nodes\n", r.period,
                  r.micros, r.nodes, micros, result.stats.nodes);
    before.push_back(r.micros);
    after.push_back(micros);
    nodesBefore += r.nodes;
    nodesAfter += result.stats.nodes;
    if (choices != nullptr) {
      for (uint64_t set : result.solution.choice())
        std::fprintf(choices, " %llx", static_cast<unsigned long long>(set));
      std::fprintf(choices, "\n");
    }
  }
  if (choices != nullptr && std::fclose(choices) != 0) return 1;
  const Figures was = figuresOf(before), now = figuresOf(after);
  std::printf("%zu models, %d differences, %d unproven now\n", records.size(), differences,
              unproven);
  printFigures("recorded", was);
  printFigures("now     ", now);
  std::printf("ratio of totals (recorded / now): %.2f\n",
              now.total > 0 ? was.total / now.total : 0.0);
  std::printf("nodes: recorded %lld, now %lld\n", nodesBefore, nodesAfter);
  return differences == 0 ? 0 : 1;
}

int usage() {
  std::fprintf(
      stderr,
      "usage: run_periods_bench record DATA_FILE OUT [--seed S] [--evaluations N]\n"
      "       run_periods_bench replay DATA_FILE IN [--slowest K] [--first K] [--choices OUT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string mode = argv[1];
  Instance instance;
  if (readInstanceFile(argv[2], instance) != ReadStatus::ok) return 1;
  uint32_t seed = 1;
  int evaluations = 200;
  int slowest = 0, first = 0;
  std::string choices;
  for (int n = 4; n + 1 < argc; n += 2) {
    const std::string option = argv[n];
    const long value = std::strtol(argv[n + 1], nullptr, 10);
    if (option == "--seed") {
      seed = static_cast<uint32_t>(value);
    } else if (option == "--evaluations") {
      evaluations = static_cast<int>(value);
    } else if (option == "--slowest") {
      slowest = static_cast<int>(value);
    } else if (option == "--first") {
      first = static_cast<int>(value);
    } else if (option == "--choices") {
      choices = argv[n + 1];
    } else {
      return usage();
    }
  }
  if (mode == "record") return record(instance, argv[3], seed, evaluations);
  if (mode == "replay") return replay(instance, argv[3], slowest, first, choices);
  return usage();
}
