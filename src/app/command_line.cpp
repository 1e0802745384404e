#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/commands.h"
#include "data/instance.h"
#include "formats/result_formats.h"
#include "io/io.h"

namespace {

const char* const kExitHelp = "Exit status: 0 done, 1 a run that could not go on, 2 a usage error.";
const char* const kPlanHelp =
    "PLAN is the machine number on every location, period 0 first (18 numbers 0 to 5 for six\n"
    "machines in three periods), as separate arguments or one string; '/' or ',' may separate\n"
    "them: mlayout cost 0 1 2 3 4 5/0 1 2 3 4 5/1 0 2 3 4 5\n";

// True when `text` is a whole number from `least` to `most` in plain decimal digits; `value`
// is then the number it shows.
bool parseWholeNumber(const std::string& text, long long least, long long most, long long& value) {
  bool valid = !text.empty() && text.size() <= 18;
  for (char c : text) valid = valid && c >= '0' && c <= '9';
  if (!valid) return false;
  value = std::stoll(text);
  return value >= least && value <= most;
}

// A whole number from `least` to `most` in plain decimal digits. CLI11 alone would read "010"
// as octal 8 and take "0x10" or a leading blank; the digits are left without leading zeros, so
// that CLI11's own conversion then reads the number they show.
CLI::Validator wholeNumber(long long least, long long most, const std::string& range) {
  return CLI::Validator(
      [least, most, range](std::string& text) -> std::string {
        long long value = 0;
        const bool valid = parseWholeNumber(text, least, most, value);
        if (valid) text = std::to_string(value);
        return valid ? std::string()
                     : "expected a whole number " + range + ", found '" + text + "'";
      },
      "");
}

// Limits of the search settings: far beyond any use, low enough that no count overflows.
constexpr long long kMostReplications = 100000;
constexpr long long kMostIterations = 10000000;
constexpr long long kMostLevelDivisor = 1000000000;
constexpr long long kMostMoveFailures = 100000;
// The longest time limit: elapsed time is measured in 32-bit milliseconds, good for 24 days.
constexpr double kMostSeconds = 1000000.0;

// A number of seconds above 0 and at most `most`, in plain decimal digits with an optional
// fraction ("600", "0.5", "2.25").
CLI::Validator positiveSeconds(double most) {
  return CLI::Validator(
      [most](std::string& text) -> std::string {
        size_t digits = 0, point = 0;
        bool valid = !text.empty() && text.size() <= 24;
        for (char c : text) {
          if (c >= '0' && c <= '9') {
            ++digits;
          } else if (c == '.' && point == 0) {
            point = 1;
          } else {
            valid = false;
          }
        }
        valid = valid && digits > 0 && text.front() != '.' && text.back() != '.';
        const double value = valid ? std::strtod(text.c_str(), nullptr) : 0.0;
        valid = valid && value > 0.0 && value <= most;
        char mostText[32];
        std::snprintf(mostText, sizeof mostText, "%.0f", most);
        return valid ? std::string()
                     : "expected seconds above 0 and at most " + std::string(mostText) +
                           ", found '" + text + "'";
      },
      "");
}

const CLI::Validator kFileName(
    [](std::string& text) {
      return text.empty() ? std::string("needs a file name") : std::string();
    },
    "");

CLI::Option* addData(CLI::App& command, std::string& path) {
  return command
      .add_option("--data", path, "the data file (default: " + std::string(kDataFileName) + ")")
      ->type_name("FILE")
      ->check(kFileName);
}

CLI::Option* addJobs(CLI::App& command, int& jobs, const char* what) {
  jobs = defaultJobs();
  // Past the most jobs any command takes, the number is the most: one cap for every command.
  return command
      .add_option("--jobs", jobs,
                  std::string(what) + " (default: one per core; at most four per core)")
      ->type_name("N")
      ->transform(CLI::Validator(
          [](std::string& text) -> std::string {
            long long value = 0;
            if (!parseWholeNumber(text, 1, 1LL << 30, value))
              return "expected a whole number of at least 1, found '" + text + "'";
            text = std::to_string(std::min<long long>(value, mostJobs()));
            return std::string();
          },
          ""));
}

// --evaluator milp|direct, checked by the command line's own check.
CLI::Option* addEvaluator(CLI::App& command, std::string& name) {
  return command
      .add_option("--evaluator", name,
                  "what solves the period models: milp (the models written to model.lp and "
                  "solved, the default) or direct (their structure solved exactly, without "
                  "model files)")
      ->type_name("E")
      ->check(CLI::IsMember({"milp", "direct"}));
}

CLI::Option* addPlan(CLI::App& command, std::vector<std::string>& words) {
  return command.add_option("PLAN", words, "the plan's machine numbers, N per period")->type_name("");
}

// Takes the working folder for a command that writes there, for the rest of the process's life.
// False, with one line on standard error, when another mlayout holds it.
bool holdWorkingFolder(const std::string& command) {
  std::string error;
  if (lockWorkingFolder(error)) return true;
  reportError("%s: %s", command.c_str(), error.c_str());
  return false;
}

// The message of a usage error, then the usage of the command concerned, on standard error.
int usageError(const CLI::App& app, const std::string& message) {
  std::string name = app.get_name();
  for (const CLI::App* command : app.get_subcommands()) name += " " + command->get_name();
  std::string usage = app.help();
  if (!usage.empty() && usage.back() == '\n') usage.pop_back();
  reportError("%s: %s\n%s", name.c_str(), message.c_str(), usage.c_str());
  return 2;
}

}  // namespace

int runCommandLine(int argc, const char* const* argv) {
  CLI::App app(
      "A great deluge search for the best layout plan of machines on locations over periods.\n"
      "Without a command: the search on the data file, with its result files in the working "
      "folder.",
      "mlayout");
  app.set_version_flag("--version", "mlayout " MLAYOUT_VERSION, "print the version and exit");
  app.set_help_flag("-h,--help", "print this help and exit");
  const std::string planFooter = std::string(kPlanHelp) + kExitHelp;
  app.footer(planFooter);
  app.require_subcommand(0, 1);
  // The run and every command that writes in the working folder (results, "model.lp") hold the
  // folder for their whole life: one at a time per folder.
  std::vector<const CLI::App*> writesInFolder{&app};

  RunCommandOptions run;
  uint32_t seed = 0;
  SearchSettings& settings = run.search.settings;
  CLI::Option* const seedOption =
      app.add_option("--seed", seed, "seed of the random generator (default: the time)")
          ->type_name("N")
          ->transform(wholeNumber(0, 4294967295LL, "0 to 4294967295"));
  // Flags take no value: CLI11 would read one as an override, and even "--trace=false" counts
  // as given.
  CLI::Option* const noCacheFlag =
      app.add_flag("--no-cache", "solve every model, none taken from the results kept")
          ->disable_flag_override();
  CLI::Option* const traceFlag =
      app.add_flag("--trace", "also write Search_trace.tsv: one line per iteration")
          ->disable_flag_override();
  CLI::Option* const quietFlag =
      app.add_flag("--quiet",
                   "per replication only its start, initial cost and closing lines; the end of "
                   "the run without the variable values; a progress line on a terminal")
          ->disable_flag_override();
  std::string runEvaluator = "milp", costEvaluator = "milp", optimumEvaluator = "milp";
  const std::vector<CLI::Option*> runOptions = {
      seedOption,
      addEvaluator(app, runEvaluator),
      noCacheFlag,
      addData(app, run.search.dataPath),
      addJobs(app, run.search.jobs, "worker processes solving models ahead, 1 for none"),
      traceFlag,
      quietFlag,
      app.add_option("--replications", settings.replications,
                     "replications of the search (default: " + std::to_string(kReplications) +
                         ")")
          ->type_name("N")
          ->transform(wholeNumber(1, kMostReplications,
                                  "1 to " + std::to_string(kMostReplications))),
      app.add_option("--iterations", settings.iterations,
                     "iterations of a replication at most (default: " +
                         std::to_string(kMaxIterations) + ")")
          ->type_name("N")
          ->transform(wholeNumber(1, kMostIterations, "1 to " + std::to_string(kMostIterations))),
      app.add_option("--rejections", settings.rejections,
                     "consecutive rejections that end a replication (default: " +
                         std::to_string(kStagnationLimit) + ")")
          ->type_name("N")
          ->transform(wholeNumber(1, kMostIterations, "1 to " + std::to_string(kMostIterations))),
      app.add_option("--time-limit", settings.timeLimitSeconds,
                     "seconds of a replication at most, a fraction allowed (default: " +
                         std::to_string(static_cast<int>(kTimeLimitSeconds)) + ")")
          ->type_name("SECONDS")
          ->transform(positiveSeconds(kMostSeconds)),
      app.add_option("--level-divisor", settings.levelDivisor,
                     "the water level falls by the initial cost / N per iteration (default: " +
                         std::to_string(kLevelDivisor) + ")")
          ->type_name("N")
          ->transform(wholeNumber(1, kMostLevelDivisor,
                                  "1 to " + std::to_string(kMostLevelDivisor))),
      app.add_option("--move-failures", settings.moveFailures,
                     "failed trials that end an insertion move (default: " +
                         std::to_string(kFailuresPerCall) + ")")
          ->type_name("N")
          ->transform(wholeNumber(1, kMostMoveFailures,
                                  "1 to " + std::to_string(kMostMoveFailures))),
  };

  ModelOptions model;
  std::vector<std::string> modelPlan;
  CLI::App* const modelApp = app.add_subcommand(
      "model", "write model.lp for a plan: the period-S model or the model of all its periods");
  addData(*modelApp, model.dataPath);
  // Checked once the data file gives the number of periods.
  std::string modelPeriod;
  CLI::Option* const modelPeriodOption =
      modelApp->add_option("--period", modelPeriod, "the period to write, from 0")->type_name("S");
  addPlan(*modelApp, modelPlan);
  modelApp->footer(planFooter);
  writesInFolder.push_back(modelApp);

  CostOptions cost;
  std::vector<std::string> costPlan;
  CLI::App* const costApp = app.add_subcommand(
      "cost", "print a plan's cost, its rearrangement cost and each period's optimum");
  addData(*costApp, cost.dataPath);
  CLI::Option* const costNoCache =
      costApp->add_flag("--no-cache", "solve every model, none taken from the results kept")
          ->disable_flag_override();
  addJobs(*costApp, cost.jobs, "worker processes solving the period models, 1 for none");
  addEvaluator(*costApp, costEvaluator);
  addPlan(*costApp, costPlan);
  costApp->footer(planFooter);
  writesInFolder.push_back(costApp);

  // The optimum writes nothing in the working folder: its workers solve in folders of their own.
  OptimumOptions optimum;
  CLI::App* const optimumApp =
      app.add_subcommand("optimum", "compute the best plan over all permutation plans");
  addData(*optimumApp, optimum.dataPath);
  addJobs(*optimumApp, optimum.jobs, "processes solving the period models at once");
  addEvaluator(*optimumApp, optimumEvaluator);
  optimumApp->footer(kExitHelp);

  ReportOptions report;
  CLI::App* const reportApp =
      app.add_subcommand("report", "draw the run's best plan, replications and convergence in " +
                                       std::string(kRunPageFileName));
  addData(*reportApp, report.dataPath);
  reportApp
      ->add_option("--out", report.outPath,
                   "the page to write (default: " + std::string(kRunPageFileName) + ")")
      ->type_name("FILE")
      ->check(kFileName);
  reportApp->footer(kExitHelp);

  SummaryCommandOptions summary;
  CLI::App* const summaryApp = app.add_subcommand(
      "summary", "a table of the runs under DIR, one row per instance (the runs' parent folder)");
  summaryApp->add_flag("--optimum", summary.optimum,
                       "add the proven optimum and the gaps to it (kept in optimum.txt)");
  addJobs(*summaryApp, summary.jobs, "processes computing an optimum");
  summaryApp->add_option("DIR", summary.folder, "the folder that holds the run folders")
      ->type_name("")
      ->required()
      ->check(kFileName);
  summaryApp->footer(kExitHelp);

  GenerateOptions generate;
  std::string tightness = tightnessName(generate.settings.tightness);
  CLI::App* const generateApp = app.add_subcommand(
      "generate", "write a random data file of the given sizes (the same file for the same "
                  "arguments)");
  generateApp
      ->add_option("--machines", generate.settings.machines,
                   "machines, also the number of locations (" + std::to_string(kMinMachines) +
                       " to " + std::to_string(kMaxMachines) + ")")
      ->type_name("N")
      ->required()
      ->transform(wholeNumber(kMinMachines, kMaxMachines,
                              std::to_string(kMinMachines) + " to " + std::to_string(kMaxMachines)));
  generateApp
      ->add_option("--products", generate.settings.products,
                   "products (" + std::to_string(kMinProducts) + " to " +
                       std::to_string(kMaxProducts) + ")")
      ->type_name("P")
      ->required()
      ->transform(wholeNumber(kMinProducts, kMaxProducts,
                              std::to_string(kMinProducts) + " to " + std::to_string(kMaxProducts)));
  generateApp
      ->add_option("--periods", generate.settings.periods,
                   "periods (" + std::to_string(kMinPeriods) + " to " +
                       std::to_string(kMaxPeriods) + ")")
      ->type_name("T")
      ->required()
      ->transform(wholeNumber(kMinPeriods, kMaxPeriods,
                              std::to_string(kMinPeriods) + " to " + std::to_string(kMaxPeriods)));
  generateApp->add_option("--seed", generate.settings.seed, "seed of the instance")
      ->type_name("S")
      ->required()
      ->transform(wholeNumber(0, 4294967295LL, "0 to 4294967295"));
  generateApp
      ->add_option("--tightness", tightness,
                   "how many products a machine's capacity covers: tight, medium or loose "
                   "(default: medium)")
      ->type_name("T")
      ->check(CLI::IsMember({"tight", "medium", "loose"}));
  generateApp
      ->add_option("--out", generate.outPath, "the file to write (default: standard output)")
      ->type_name("FILE")
      ->check(kFileName);
  generateApp->footer(kExitHelp);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return standardOutputWritten("mlayout") ? 0 : 1;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return standardOutputWritten("mlayout") ? 0 : 1;
  } catch (const CLI::ParseError& error) {
    return usageError(app, error.what());
  }

  // Options before a command name are the run's, which no command takes.
  const bool command = !app.get_subcommands().empty();
  for (const CLI::Option* option : runOptions)
    if (command && option->count() > 0)
      return usageError(app, option->get_name() +
                                 " before the command name is the run's; a command's options come "
                                 "after its name");

  // Every argument is checked; nothing has been read or written yet. The data file comes
  // first: its sizes tell what a plan is.
  const CLI::App* const chosen = command ? app.get_subcommands().front() : &app;
  std::string dataPath = run.search.dataPath;
  if (modelApp->parsed()) dataPath = model.dataPath;
  if (costApp->parsed()) dataPath = cost.dataPath;
  if (optimumApp->parsed()) dataPath = optimum.dataPath;
  if (reportApp->parsed()) dataPath = report.dataPath;
  Instance instance;
  if (generateApp->parsed()) {
    parseTightness(tightness, generate.settings.tightness);
    return generateCommand(generate);
  }
  if (!summaryApp->parsed() && readInstanceFile(dataPath, instance) != ReadStatus::ok) {
    std::fflush(stdout);
    return 1;
  }

  std::string planError;
  if (modelApp->parsed() && !parsePlanArguments(modelPlan, instance, model.plan, planError))
    return usageError(app, planError);
  if (costApp->parsed() && !parsePlanArguments(costPlan, instance, cost.plan, planError))
    return usageError(app, planError);
  long long period = 0;
  if (modelPeriodOption->count() > 0) {
    if (!parseWholeNumber(modelPeriod, 0, instance.periods - 1, period))
      return usageError(app, "--period: expected a whole number 0 to " +
                                 std::to_string(instance.periods - 1) + ", found '" + modelPeriod +
                                 "'");
    model.period = static_cast<int>(period);
  }

  // The report holds the folder only when it writes there.
  const bool holdsFolder =
      reportApp->parsed()
          ? reportWritesInWorkingFolder(report)
          : std::find(writesInFolder.begin(), writesInFolder.end(), chosen) != writesInFolder.end();
  if (holdsFolder && !holdWorkingFolder(command ? "mlayout " + chosen->get_name() : "mlayout"))
    return 1;

  parseEvaluator(runEvaluator, run.search.evaluator);
  parseEvaluator(costEvaluator, cost.evaluator);
  parseEvaluator(optimumEvaluator, optimum.evaluator);
  if (modelApp->parsed()) return modelCommand(model, instance);
  if (costApp->parsed()) {
    cost.cache = costNoCache->count() == 0;
    return costCommand(cost, instance);
  }
  if (optimumApp->parsed()) return optimumCommand(optimum, instance);
  if (reportApp->parsed()) return reportCommand(report, instance);
  if (summaryApp->parsed()) return summaryCommand(summary);
  if (seedOption->count() > 0) run.search.seed = seed;
  run.cache = noCacheFlag->count() == 0;
  run.search.trace = traceFlag->count() > 0;
  run.quiet = quietFlag->count() > 0;
  return runCommand(run, instance);
}
