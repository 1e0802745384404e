#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "eval/evaluation.h"
#include "formats/result_formats.h"
#include "search/search_context.h"

// How a run is made, as the command line gives it.
// The result files and "model.lp" stay in the working folder whatever the data file's folder.
struct RunOptions {
  std::optional<uint32_t> seed;          // none: seeded from the calendar time
  std::string dataPath = kDataFileName;  // the data file to read
  int jobs = 1;        // worker processes that solve models ahead (1: none, all in this process)
  bool trace = false;  // also write the search trace, "Search_trace.tsv"
  SearchSettings settings = {};
  Evaluator evaluator{};  // what solves the period models
};
