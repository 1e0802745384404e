// Cost of one line of the search trace as the driver appends it: the file opened for appending
// without following links, one line written, the file closed. Compare with the time of one
// iteration of the search (hundreds of milliseconds on the bundled example: the run's seconds
// over its iterations).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "io/io.h"
#include "search/driver.h"

namespace {

void BM_TraceLineAppend(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "mlayout-trace-bench-XXXXXX");
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string path = folder + "/" + kSearchTraceFileName;
  int iteration = 0;
  for (auto _ : state) {
    std::string why;
    FILE* file = openOutputFile(path.c_str(), "a", why);
    if (file == nullptr) {
      state.SkipWithError(why.c_str());
      break;
    }
    std::fprintf(file, "%d\t%d\t%d\t%d\t%d\t%d\t%d\n", 3, iteration++ % 101, 15730, 14545, 14545, 1,
                 14545);
    std::fclose(file);
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_TraceLineAppend)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
