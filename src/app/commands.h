#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/constants.h"
#include "data/instance.h"
#include "data/instance_generator.h"
#include "eval/evaluation.h"
#include "formats/result_formats.h"
#include "page/page.h"
#include "plan/plan.h"
#include "search/driver.h"

// The program's commands. The command line (runCommandLine) parses and checks every argument,
// reads the data file of the commands that have one and hands each command its options and the
// instance; a command returns the process exit status: 0 done, 1 a run that could not go on
// (data or result file errors, no solution, output that could not be written), 2 a usage error.

// The great deluge run (no command name).
struct RunCommandOptions {
  RunOptions search;  // seed, data file, jobs
  bool cache = true;  // false: every model is solved, none taken from the result cache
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
  Evaluator evaluator = Evaluator::milp;
  int jobs = 1;  // worker processes that solve the period models at once (1: none)
  LayoutPlan plan;
};

// mlayout optimum
struct OptimumOptions {
  std::string dataPath = kDataFileName;
  Evaluator evaluator = Evaluator::milp;
  int jobs = 1;  // worker processes
};

// mlayout report
struct ReportOptions {
  std::string dataPath = kDataFileName;
  std::string outPath = kRunPageFileName;
};

// mlayout generate
struct GenerateOptions {
  GeneratorSettings settings;
  std::string outPath;  // empty: standard output
};

// mlayout summary
struct SummaryCommandOptions {
  std::string folder;    // the folder whose run folders are summarised
  bool optimum = false;  // add the optimum and the gaps to it
  int jobs = 1;          // worker processes computing an optimum
};

// Parses the arguments (argv[0] is the program) and runs the command they name. --help and
// --version print on standard output and return 0; a usage error prints the command's name, the
// problem and its usage on standard error and returns 2. The run, model and cost, and the
// report when it writes in the working folder (reportWritesInWorkingFolder), first take the
// working folder (lockWorkingFolder): when it cannot be taken, one line on standard error names
// the folder and the holder, nothing is read or written, and the result is 1.
int runCommandLine(int argc, const char* const* argv);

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

// Progress of an optimum's table on standard error: a bar redrawn in place on a terminal,
// otherwise a line every few seconds and one at the end.
struct ProgressDisplay {
  ProgressDisplay();  // starts the clock and looks whether standard error is a terminal
  void show(int done, int total);
  // Ends the bar's line so that later messages start on a line of their own.
  void close();

  bool terminal;
  int32_t startTicks;
  int32_t lastShownTicks;
  bool shownOnce = false;
};

// Parses the N x T machine numbers of a plan of `instance` (period 0 first) given as separate
// arguments or in one string, separated by blanks, '/' or ','. Every number must be a machine
// number, 0 to N - 1. Returns false and sets `error` otherwise.
bool parsePlanArguments(const std::vector<std::string>& words, const Instance& instance,
                        LayoutPlan& plan, std::string& error);

// The number of jobs when none is given: the number of processor cores (1 when unknown).
int defaultJobs();

// The most jobs of any command: four per core; more processes would only crowd the cores.
int mostJobs();

// With MLAYOUT_STATS=1 in the environment, writes the counts of `evaluation` and the solver on
// standard error: "solver stats: solved N cached M" (models solved in this process, periods
// answered without a solve: by their period and row or by the solver's cache), then "solver
// stats: ahead A worker peak W kB own peak P kB" (answers of worker processes taken in, the
// largest peak resident size of the workers that have ended, and this process's), and with the
// direct evaluator "direct stats: solved D handed to the MILP U seconds S" (periods it settled,
// periods it left to the MILP, the time of its solves in this process).
void reportSolverStats(const Evaluation& evaluation);
