#pragma once

#include <string>
#include <vector>

#include "data/constants.h"
#include "data/instance.h"
#include "data/instance_generator.h"
#include "eval/evaluation.h"
#include "formats/result_formats.h"
#include "plan/plan.h"
#include "report_page/report_page.h"
#include "search/run_options.h"

// The program's commands. The command line (runCommandLine, app/command_line.h) parses and checks
// every argument, reads the data file of the commands that have one and hands each command its
// options and the instance; a command returns the process exit status: 0 done, 1 a run that could
// not go on (data or result file errors, no solution, output that could not be written), 2 a usage
// error.

// The great deluge run (no command name).
struct RunCommandOptions {
  RunOptions search;   // seed, data file, jobs
  bool cache = true;   // false: every model is solved, none taken from the result cache
  bool quiet = false;  // ConsoleDetail::quiet: the run's closing lines only, and a progress line
};

// mlayout model
struct ModelOptions {
  std::string dataPath = kDataFileName;
  int period = -1;  // -1: the model of all periods
  LayoutPlan plan;
};

// mlayout cost
struct CostOptions {
  std::string dataPath = kDataFileName;
  bool cache = true;
  Evaluator evaluator{};
  int jobs = 1;  // worker processes that solve the period models at once (1: none)
  LayoutPlan plan;
};

// mlayout optimum
struct OptimumOptions {
  std::string dataPath = kDataFileName;
  Evaluator evaluator{};
  int jobs = 1;  // worker processes
};

// mlayout report
struct ReportOptions {
  std::string dataPath = kDataFileName;
  std::string outPath = kRunPageFileName;
  std::string bestKnownPath;  // a file of best-known values (empty: none)
};

// mlayout generate
struct GenerateOptions {
  GeneratorSettings settings;
  std::string outPath;  // empty: standard output
};

// mlayout import FORMAT FILE
struct ImportOptions {
  std::string format;        // "qaplib", the one format read
  std::string path;          // the file to import
  std::string outPath;       // the data file to write; empty: standard output
  std::string solutionPath;  // a solution file whose plan is printed; empty: none
};

// mlayout summary
struct SummaryCommandOptions {
  std::string folder;         // the folder whose run folders are summarised
  bool optimum = false;       // add the optimum and the gaps to it
  int jobs = 1;               // worker processes computing an optimum
  Evaluator evaluator{};      // what solves the period models of an optimum
  std::string bestKnownPath;  // a file of best-known values (empty: none)
};

int runCommand(const RunCommandOptions& options, const Instance& instance);
int modelCommand(const ModelOptions& options, const Instance& instance);
int costCommand(const CostOptions& options, const Instance& instance);
int optimumCommand(const OptimumOptions& options, const Instance& instance);
int reportCommand(const ReportOptions& options, const Instance& instance);
// Whether `mlayout report` with these options writes in the working folder, and so must hold
// it: the page goes there, or the folder can be written, where costing the best plan writes
// its model file.
bool reportWritesInWorkingFolder(const ReportOptions& options);
int summaryCommand(const SummaryCommandOptions& options);
int generateCommand(const GenerateOptions& options);
int importCommand(const ImportOptions& options);
// mlayout digest: the instance's digest (instanceDigest) on one line.
int digestCommand(const Instance& instance);
