#pragma once

#include <cstddef>
#include <cstdint>

// Limits and file names shared by every subsystem. The sizes of a problem (machines, products,
// periods) come from its data file: see Instance.

// Largest 32-bit cost: start of every running minimum, the cost of a plan that could not be
// solved, and the big-M constant of the models.
constexpr int32_t kMaxCost = 2147483647;
constexpr int32_t kBigM = 2147483647;

// Largest data file the reader takes; one of the largest sizes is well under a megabyte.
constexpr size_t kMaxDataFileBytes = size_t(1) << 20;

// Fixed file names in the working directory.
constexpr const char* kDataFileName = "DATA32_1.txt";
constexpr const char* kModelFileName = "model.lp";
constexpr const char* kFitnessTimeFileName = "Fitness_Time.xls";
constexpr const char* kReplicationFileName = "Replication_Seq_Cost.xls";
constexpr const char* kBestResultsFileName = "Best_results.xls";
constexpr const char* kSearchTraceFileName = "Search_trace.tsv";  // written by a run with --trace
constexpr const char* kRunSettingsFileName = "Run_settings.txt";  // what made the run
constexpr const char* kRunPageFileName = "Best_results.html";  // the page of mlayout report
