// Writing the model files as an evaluation does: a period model (the many-times-per-run case),
// beside two other ways of replacing the file, and the whole-plan model, each to "model.lp"
// in a scratch folder, plus the text alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "data/instance.h"
#include "model/model_file.h"

namespace {

const LayoutPlan kPlan = {{3, 1, 5, 0, 2, 4}, {3, 1, 5, 0, 4, 2}, {0, 4, 1, 2, 3, 5}};

std::string scratchFolder() { return benchScratchFolder().string(); }

void BM_PeriodModelFile(benchmark::State& state) {
  const std::string path = scratchFolder() + "/model.lp";
  ModelTexts texts(benchExample());
  int period = 0;
  for (auto _ : state) {
    if (!writePeriodModel(texts, kPlan, period, path.c_str())) state.SkipWithError("write failed");
    period = (period + 1) % benchExample().periods;
  }
}
BENCHMARK(BM_PeriodModelFile)->Unit(benchmark::kMicrosecond);

// The two other ways of replacing "model.lp", beside the writer's own (written in place, then cut
// to length): truncated to 0 and written, and written to a new file renamed over the name (which
// would never write through a link either). The texts are made beforehand, so these two do less
// work than the writer.
void writeWholeFile(benchmark::State& state, const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    state.SkipWithError("write failed");
  if (fd >= 0) ::close(fd);
}

void periodModelReplaced(benchmark::State& state, bool renamed) {
  const std::string path = scratchFolder() + "/model.lp";
  const std::string newPath = scratchFolder() + "/model.lp.new";
  ModelTexts modelTexts(benchExample());
  std::vector<std::string> texts;
  for (int s = 0; s < benchExample().periods; ++s)
    texts.push_back(periodModelText(modelTexts, kPlan, s));
  size_t period = 0;
  for (auto _ : state) {
    writeWholeFile(state, renamed ? newPath : path, texts[period]);
    if (renamed && ::rename(newPath.c_str(), path.c_str()) != 0)
      state.SkipWithError("rename failed");
    period = (period + 1) % texts.size();
  }
}

void BM_PeriodModelFileTruncatedFirst(benchmark::State& state) {
  periodModelReplaced(state, false);
}
BENCHMARK(BM_PeriodModelFileTruncatedFirst)->Unit(benchmark::kMicrosecond);

void BM_PeriodModelFileRenamed(benchmark::State& state) { periodModelReplaced(state, true); }
BENCHMARK(BM_PeriodModelFileRenamed)->Unit(benchmark::kMicrosecond);

void BM_PlanModelFile(benchmark::State& state) {
  const std::string path = scratchFolder() + "/model.lp";
  ModelTexts texts(benchExample());
  for (auto _ : state) {
    if (!writePlanModel(texts, kPlan, path.c_str())) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_PlanModelFile)->Unit(benchmark::kMicrosecond);

void BM_PeriodModelText(benchmark::State& state) {
  ModelTexts texts(benchExample());
  for (auto _ : state) benchmark::DoNotOptimize(periodModelText(texts, kPlan, 1));
}
BENCHMARK(BM_PeriodModelText)->Unit(benchmark::kMicrosecond);

// Building the plan-independent text afresh: what the first write after a change of instance
// costs once.
void BM_PeriodConstraintTextBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(periodConstraintText(benchExample(), 1));
}
BENCHMARK(BM_PeriodConstraintTextBuild)->Unit(benchmark::kMicrosecond);

void BM_PlanConstraintTextBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(planConstraintText(benchExample()));
}
BENCHMARK(BM_PlanConstraintTextBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnTheExample(argc, argv); }
