#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/argument_checks.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/default_jobs.h"
#include "app/plan_arguments.h"
#include "app/standard_output_console.h"
#include "data/instance.h"
#include "eval/evaluators.h"
#include "formats/result_formats.h"
#include "io/io.h"
#include "search/forced_assignment.h"
#include "search/settings_table.h"

namespace {

const char* const kExitHelp = "Exit status: 0 done, 1 a run that could not go on, 2 a usage error.";
const char* const kPlanHelp =
    "PLAN is the machine number on every location, period 0 first (18 numbers 0 to 5 for six\n"
    "machines in three periods), as separate arguments or one string; '/' or ',' may separate\n"
    "them: mlayout cost 0 1 2 3 4 5/0 1 2 3 4 5/1 0 2 3 4 5\n";

// --data FILE, the data file of a command that reads one.
CLI::Option* addData(CLI::App& command, std::string& path) {
  return command
      .add_option("--data", path, "the data file (default: " + std::string(kDataFileName) + ")")
      ->type_name("FILE")
      ->check(fileName());
}

// --jobs N, `what` telling what the jobs are; the default is one per core.
CLI::Option* addJobs(CLI::App& command, int& jobs, const char* what) {
  jobs = defaultJobs();
  return command
      .add_option("--jobs", jobs,
                  std::string(what) + " (default: one per core; at most four per core)")
      ->type_name("N")
      ->transform(jobsNumber());
}

// The help of --evaluator.
std::string evaluatorHelp() { return "what solves the period models: " + Evaluator::helpText(); }

// --evaluator and a name of the evaluators' table, checked by the command line's own check.
CLI::Option* addEvaluator(CLI::App& command, std::string& name) {
  return command.add_option("--evaluator", name, evaluatorHelp())
      ->type_name("E")
      ->check(CLI::IsMember(Evaluator::names()));
}

// --best-known FILE, the values that gaps are measured against where no optimum is proven.
CLI::Option* addBestKnown(CLI::App& command, std::string& path) {
  return command
      .add_option("--best-known", path,
                  "a file of best-known values, one 'DIGEST VALUE NAME' line per instance: the "
                  "gaps of an instance without a proven optimum are to its value")
      ->type_name("FILE")
      ->check(fileName());
}

// The PLAN words, checked once the data file gives the plan's sizes.
CLI::Option* addPlan(CLI::App& command, std::vector<std::string>& words) {
  return command.add_option("PLAN", words, "the plan's machine numbers, N per period")
      ->type_name("");
}

// The options of the search's settings, each beside its line of the table.
struct SearchOption {
  const SearchSetting* setting;
  CLI::Option* option;
};
using SearchOptions = std::vector<SearchOption>;

// The option of one setting of the search's table, on `settings`' field or on `search`.
CLI::Option* addSearchSetting(CLI::App& app, const SearchSetting& setting, SearchSettings& settings,
                              std::string& search) {
  const std::string name = std::string("--") + setting.name;
  const std::string help = settingHelp(setting);
  CLI::Option* option = nullptr;
  switch (setting.kind) {
    case SettingKind::search:
      return app.add_option(name, search, help)
          ->type_name(setting.typeName)
          ->check(CLI::IsMember({"deluge", "anneal"}));
    case SettingKind::count: {
      const long long most = static_cast<long long>(setting.most);
      option = app.add_option(name, settings.*setting.count, help)
                   ->transform(wholeNumber(1, most, "1 to " + std::to_string(most)));
      break;
    }
    case SettingKind::seconds:
      option = app.add_option(name, settings.*setting.seconds, help)
                   ->transform(positiveSeconds(setting.most));
      break;
    case SettingKind::onOff:
      option = app.add_option(name, settings.*setting.count, help)->transform(onOrOff());
      break;
  }
  return option->type_name(setting.typeName);
}

// The search's settings, each also added to `runOnly`.
SearchOptions addSearchSettings(CLI::App& app, SearchSettings& settings, std::string& search,
                                std::vector<CLI::Option*>& runOnly) {
  SearchOptions options;
  for (const SearchSetting& setting : searchSettingsTable()) {
    options.push_back({&setting, addSearchSetting(app, setting, settings, search)});
    runOnly.push_back(options.back().option);
  }
  return options;
}

// `mlayout --list-settings`: the options that mlayout-batch hands to every run as given, one line
// each: the option, its value's name, its default and the searches that take it, then its help,
// separated by tabs. The search's line comes first, then the evaluator's, then the search's
// settings in the order of the help.
std::string settingsList() {
  std::string text;
  for (const SearchSetting& setting : searchSettingsTable()) {
    text += std::string("--") + setting.name + "\t" + setting.typeName + "\t" +
            settingDefaultText(setting) + "\t" + (setting.delugeOnly ? "deluge" : "deluge anneal") +
            "\t" + settingHelp(setting) + "\n";
    if (setting.kind == SettingKind::search)
      text += std::string("--evaluator\tE\t") + Evaluator().name() + "\tdeluge anneal\t" +
              evaluatorHelp() + "\n";
  }
  return text;
}

// A required size of the generated data, from `least` to `most`, its range shown in its help.
CLI::Option* addSize(CLI::App& command, const std::string& name, const std::string& typeName,
                     int& value, const std::string& what, int least, int most) {
  const std::string range = std::to_string(least) + " to " + std::to_string(most);
  return command.add_option(name, value, what + " (" + range + ")")
      ->type_name(typeName)
      ->required()
      ->transform(wholeNumber(least, most, range));
}

std::string planFooter() { return std::string(kPlanHelp) + kExitHelp; }

// What the command line gathers for each command: the command's options, and the texts that are
// checked once the data file is read or turned into the options' values after parsing.

// The run (no command name).
struct RunArguments {
  RunCommandOptions options;
  std::string evaluator = Evaluator().name();
  std::string search = "deluge";
  SearchOptions searchOptions;
  uint32_t seed = 0;
  CLI::Option* seedOption = nullptr;  // given: the run takes `seed`
  bool noCache = false;
  // The run's options, which no command takes, in the order a misplaced one is named.
  std::vector<CLI::Option*> runOnly;
};

struct ModelArguments {
  CLI::App* command = nullptr;
  ModelOptions options;
  std::vector<std::string> plan;
  std::string period;  // checked once the data file gives the number of periods
  CLI::Option* periodOption = nullptr;
};

struct CostArguments {
  CLI::App* command = nullptr;
  CostOptions options;
  std::vector<std::string> plan;
  std::string evaluator = Evaluator().name();
  bool noCache = false;
};

struct OptimumArguments {
  CLI::App* command = nullptr;
  OptimumOptions options;
  std::string evaluator = Evaluator().name();
};

struct ReportArguments {
  CLI::App* command = nullptr;
  ReportOptions options;
};

struct SummaryArguments {
  CLI::App* command = nullptr;
  SummaryCommandOptions options;
  std::string evaluator = Evaluator().name();
};

struct DigestArguments {
  CLI::App* command = nullptr;
  std::string dataPath = kDataFileName;
};

struct ImportArguments {
  CLI::App* command = nullptr;
  ImportOptions options;
};

struct GenerateArguments {
  CLI::App* command = nullptr;
  GenerateOptions options;
  std::string tightness = tightnessName(options.settings.tightness);
};

// The program's own options: the run's, on `app` itself.
void declareRun(CLI::App& app, RunArguments& run) {
  RunOptions& search = run.options.search;
  run.seedOption =
      app.add_option("--seed", run.seed, "seed of the random generator (default: the time)")
          ->type_name("N")
          ->transform(seedNumber());
  // Flags take no value: CLI11 would read one as an override, and even "--trace=false" counts
  // as given.
  CLI::Option* const noCache =
      app.add_flag("--no-cache", run.noCache, "solve every model, none taken from the results kept")
          ->disable_flag_override();
  CLI::Option* const trace =
      app.add_flag("--trace", search.trace, "also write Search_trace.tsv: one line per iteration")
          ->disable_flag_override();
  CLI::Option* const quiet =
      app.add_flag("--quiet", run.options.quiet,
                   "per replication only its start, initial cost and closing lines; the end of "
                   "the run without the variable values; a progress line on a terminal")
          ->disable_flag_override();
  CLI::Option* const evaluator = addEvaluator(app, run.evaluator);
  CLI::Option* const data = addData(app, search.dataPath);
  CLI::Option* const jobs =
      addJobs(app, search.jobs, "worker processes solving models ahead, 1 for none");
  run.runOnly = {run.seedOption, evaluator, noCache, data, jobs, trace, quiet};
  run.searchOptions = addSearchSettings(app, search.settings, run.search, run.runOnly);
}

void declareModel(CLI::App& app, ModelArguments& model) {
  model.command = app.add_subcommand(
      "model", "write model.lp for a plan: the period-S model or the model of all its periods");
  addData(*model.command, model.options.dataPath);
  model.periodOption =
      model.command->add_option("--period", model.period, "the period to write, from 0")
          ->type_name("S");
  addPlan(*model.command, model.plan);
  model.command->footer(planFooter());
}

void declareCost(CLI::App& app, CostArguments& cost) {
  cost.command = app.add_subcommand(
      "cost", "print a plan's cost, its rearrangement cost and each period's optimum");
  addData(*cost.command, cost.options.dataPath);
  cost.command
      ->add_flag("--no-cache", cost.noCache, "solve every model, none taken from the results kept")
      ->disable_flag_override();
  addJobs(*cost.command, cost.options.jobs,
          "worker processes solving the period models, 1 for none");
  addEvaluator(*cost.command, cost.evaluator);
  addPlan(*cost.command, cost.plan);
  cost.command->footer(planFooter());
}

void declareOptimum(CLI::App& app, OptimumArguments& optimum) {
  optimum.command =
      app.add_subcommand("optimum", "compute the best plan over all permutation plans");
  addData(*optimum.command, optimum.options.dataPath);
  addJobs(*optimum.command, optimum.options.jobs, "processes solving the period models at once");
  addEvaluator(*optimum.command, optimum.evaluator);
  optimum.command->footer(kExitHelp);
}

void declareReport(CLI::App& app, ReportArguments& report) {
  report.command =
      app.add_subcommand("report", "draw the run's best plan, replications and convergence in " +
                                       std::string(kRunPageFileName));
  addData(*report.command, report.options.dataPath);
  report.command
      ->add_option("--out", report.options.outPath,
                   "the page to write (default: " + std::string(kRunPageFileName) + ")")
      ->type_name("FILE")
      ->check(fileName());
  addBestKnown(*report.command, report.options.bestKnownPath);
  report.command->footer(kExitHelp);
}

void declareSummary(CLI::App& app, SummaryArguments& summary) {
  summary.command = app.add_subcommand(
      "summary", "a table of the runs under DIR, one row per instance (the runs' parent folder)");
  summary.command->add_flag("--optimum", summary.options.optimum,
                            "add the proven optimum and the gaps to it (kept in optimum.txt)");
  addJobs(*summary.command, summary.options.jobs, "processes computing an optimum");
  addEvaluator(*summary.command, summary.evaluator);
  addBestKnown(*summary.command, summary.options.bestKnownPath);
  summary.command
      ->add_option("DIR", summary.options.folder, "the folder that holds the run folders")
      ->type_name("")
      ->required()
      ->check(fileName());
  summary.command->footer(kExitHelp);
}

void declareGenerate(CLI::App& app, GenerateArguments& generate) {
  generate.command =
      app.add_subcommand("generate",
                         "write a random data file of the given sizes (the same file for the same "
                         "arguments)");
  CLI::App& command = *generate.command;
  GeneratorSettings& settings = generate.options.settings;
  addSize(command, "--machines", "N", settings.machines, "machines, also the number of locations",
          kMinMachines, kMaxMachines);
  addSize(command, "--products", "P", settings.products, "products", kMinProducts, kMaxProducts);
  addSize(command, "--periods", "T", settings.periods, "periods", kMinPeriods, kMaxPeriods);
  command.add_option("--seed", settings.seed, "seed of the instance")
      ->type_name("S")
      ->required()
      ->transform(seedNumber());
  command
      .add_option("--tightness", generate.tightness,
                  "how many products a machine's capacity covers: tight, medium or loose "
                  "(default: medium)")
      ->type_name("T")
      ->check(CLI::IsMember({"tight", "medium", "loose"}));
  command
      .add_option("--out", generate.options.outPath, "the file to write (default: standard output)")
      ->type_name("FILE")
      ->check(fileName());
  command.footer(kExitHelp);
}

void declareDigest(CLI::App& app, DigestArguments& digest) {
  digest.command = app.add_subcommand(
      "digest",
      "print the data's digest, the name that optimum files and best-known values give it");
  addData(*digest.command, digest.dataPath);
  digest.command->footer(kExitHelp);
}

void declareImport(CLI::App& app, ImportArguments& import) {
  import.command = app.add_subcommand(
      "import", "write the data file of an instance of another format (qaplib: a QAPLIB instance)");
  CLI::App& command = *import.command;
  command.add_option("FORMAT", import.options.format, "the format of FILE: qaplib")
      ->type_name("")
      ->required()
      ->check(CLI::IsMember({"qaplib"}));
  command.add_option("FILE", import.options.path, "the instance file")
      ->type_name("")
      ->required()
      ->check(fileName());
  command
      .add_option("--out", import.options.outPath,
                  "the data file to write (default: standard output)")
      ->type_name("DATA")
      ->check(fileName());
  command
      .add_option("--solution", import.options.solutionPath,
                  "a QAPLIB solution file of the instance: prints 'plan ROW', its plan as "
                  "`mlayout cost` takes it, on standard output (needs --out)")
      ->type_name("SLN")
      ->check(fileName());
  command.footer(
      "A QAPLIB instance is n, then the matrices A and B; it becomes one period in which machine\n"
      "i alone makes product i, with transfers A and distances B, demand 1 and no rearrangement\n"
      "cost, so that a permutation plan costs what QAPLIB's objective gives it.\n" +
      std::string(kExitHelp));
}

// The run or every command that writes in the working folder (results, "model.lp") takes the
// folder for the rest of the process's life: one at a time per folder. False, with one line on
// standard error naming `who`, when another mlayout holds it.
bool holdWorkingFolder(const std::string& who) {
  std::string error;
  if (lockWorkingFolder(error)) return true;
  reportError("%s: %s", who.c_str(), error.c_str());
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

// The first of the run's options given before a command's name (nullptr: none, or no command).
const CLI::Option* misplacedRunOption(const CLI::App& app, const RunArguments& run) {
  if (app.get_subcommands().empty()) return nullptr;
  for (const CLI::Option* option : run.runOnly)
    if (option->count() > 0) return option;
  return nullptr;
}

// The files that the run and the commands write in the working folder, written over or removed
// at a run's start: a data file by one of these names (or a hard link to one) would be lost.
const char* const kWrittenFiles[] = {
    kFitnessTimeFileName, kReplicationFileName, kBestResultsFileName, kRunSettingsFileName,
    kSearchTraceFileName, kRunPageFileName,     kModelFileName};

// Reads the data file into `instance`. False when it cannot be used, its message printed.
bool readInstance(const std::string& path, Instance& instance) {
  StandardOutputConsole console;
  if (readInstanceFile(path, instance, console) == ReadStatus::ok) return true;
  std::fflush(stdout);
  return false;
}

// The same for a command that writes in the working folder, or whose data a run there could
// destroy: the data file must not be one of the files written there (by name or through a
// link), which the command or a run in the folder would write over or remove. False, before
// anything is read, with a message naming `who`, when it is.
bool readData(const std::string& who, const std::string& path, Instance& instance) {
  for (const char* written : kWrittenFiles) {
    if (!namesFile(path, written)) continue;
    const std::string shown = printableText(path);
    reportError(
        "%s: --data %s: is %s%s, a file that the run and the commands write in the "
        "working folder; the data needs a file of its own",
        who.c_str(), shown.c_str(), shown == written ? "" : "the same file as ", written);
    return false;
  }
  return readInstance(path, instance);
}

// Each command from here on has every argument checked that does not need its data file; nothing
// has been read or written yet. The data file comes first: its sizes tell what a plan is.

// Sets the number field of `setting` to `value`.
void setSetting(const SearchSetting& setting, double value, SearchSettings& settings) {
  if (setting.kind == SettingKind::count) settings.*setting.count = static_cast<int>(value);
  if (setting.kind == SettingKind::seconds) settings.*setting.seconds = value;
}

// The search and its settings: the anneal's own defaults; a setting that only the deluge has is
// refused with the anneal. Returns an empty text or the usage error's message.
std::string chooseSearch(RunArguments& run) {
  SearchSettings& settings = run.options.search.settings;
  parseSearchName(run.search, settings.search);
  if (settings.search != SearchKind::anneal) return "";
  for (const SearchOption& given : run.searchOptions)
    if (given.setting->delugeOnly && given.option->count() > 0)
      return given.option->get_name() +
             " is a setting of the deluge; --search anneal does not take it";
  for (const SearchOption& given : run.searchOptions)
    if (given.setting->anneal != 0 && given.option->count() == 0)
      setSetting(*given.setting, given.setting->anneal, settings);
  return "";
}

// The anneal's defaults on data whose swaps are costed by their change: far more moves, as each
// costs O(N) instead of an evaluation, and as many per pair of locations (N x N), within the
// setting's largest value.
void chooseAnnealMoves(const RunArguments& run, const Instance& instance,
                       SearchSettings& settings) {
  if (settings.search != SearchKind::anneal || !ForcedAssignment::of(instance)) return;
  const double pairs = static_cast<double>(instance.machines) * instance.machines;
  for (const SearchOption& given : run.searchOptions)
    if (given.setting->annealOnData != 0 && given.option->count() == 0)
      setSetting(*given.setting, std::min(given.setting->annealOnData * pairs, given.setting->most),
                 settings);
}

int startRun(RunArguments& run) {
  Instance instance;
  if (!readData("mlayout", run.options.search.dataPath, instance)) return 1;
  if (!holdWorkingFolder("mlayout")) return 1;
  chooseAnnealMoves(run, instance, run.options.search.settings);
  Evaluator::parse(run.evaluator, run.options.search.evaluator);
  if (run.seedOption->count() > 0) run.options.search.seed = run.seed;
  run.options.cache = !run.noCache;
  return runCommand(run.options, instance);
}

int startModel(const CLI::App& app, ModelArguments& model) {
  Instance instance;
  if (!readData("mlayout model", model.options.dataPath, instance)) return 1;
  std::string planError;
  if (!parsePlanArguments(model.plan, instance, model.options.plan, planError))
    return usageError(app, planError);
  if (model.periodOption->count() > 0) {
    long long period = 0;
    if (!parseWholeNumber(model.period, 0, instance.periods - 1, period))
      return usageError(app, "--period: expected a whole number 0 to " +
                                 std::to_string(instance.periods - 1) + ", found '" + model.period +
                                 "'");
    model.options.period = static_cast<int>(period);
  }
  if (!holdWorkingFolder("mlayout model")) return 1;
  return modelCommand(model.options, instance);
}

int startCost(const CLI::App& app, CostArguments& cost) {
  Instance instance;
  if (!readData("mlayout cost", cost.options.dataPath, instance)) return 1;
  std::string planError;
  if (!parsePlanArguments(cost.plan, instance, cost.options.plan, planError))
    return usageError(app, planError);
  if (!holdWorkingFolder("mlayout cost")) return 1;
  Evaluator::parse(cost.evaluator, cost.options.evaluator);
  cost.options.cache = !cost.noCache;
  return costCommand(cost.options, instance);
}

// The optimum writes nothing in the working folder: its workers solve in folders of their own.
int startOptimum(OptimumArguments& optimum) {
  Instance instance;
  if (!readData("mlayout optimum", optimum.options.dataPath, instance)) return 1;
  Evaluator::parse(optimum.evaluator, optimum.options.evaluator);
  return optimumCommand(optimum.options, instance);
}

// The report holds the folder only when it writes there.
int startReport(const ReportArguments& report) {
  Instance instance;
  if (!readInstance(report.options.dataPath, instance)) return 1;
  if (reportWritesInWorkingFolder(report.options) && !holdWorkingFolder("mlayout report")) return 1;
  return reportCommand(report.options, instance);
}

int startGenerate(GenerateArguments& generate) {
  parseTightness(generate.tightness, generate.options.settings.tightness);
  return generateCommand(generate.options);
}

}  // namespace

int runCommandLine(int argc, const char* const* argv) {
  // Left out of the help: a word for mlayout-batch, on its own.
  if (argc == 2 && std::string(argv[1]) == "--list-settings") {
    std::fputs(settingsList().c_str(), stdout);
    return standardOutputWritten("mlayout") ? 0 : 1;
  }
  CLI::App app(
      "A great deluge (or annealing) search for the best layout plan of machines on locations over "
      "periods.\n"
      "Without a command: the search on the data file, with its result files in the working "
      "folder.",
      "mlayout");
  app.set_version_flag("--version", "mlayout " MLAYOUT_VERSION, "print the version and exit");
  app.set_help_flag("-h,--help", "print this help and exit");
  app.footer(planFooter());
  app.require_subcommand(0, 1);
  RunArguments run;
  ModelArguments model;
  CostArguments cost;
  OptimumArguments optimum;
  ReportArguments report;
  SummaryArguments summary;
  GenerateArguments generate;
  ImportArguments import;
  DigestArguments digest;
  declareRun(app, run);
  declareModel(app, model);
  declareCost(app, cost);
  declareOptimum(app, optimum);
  declareReport(app, report);
  declareSummary(app, summary);
  declareGenerate(app, generate);
  declareImport(app, import);
  declareDigest(app, digest);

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
  if (const CLI::Option* const misplaced = misplacedRunOption(app, run))
    return usageError(app, misplaced->get_name() +
                               " before the command name is the run's; a command's options come "
                               "after its name");

  if (generate.command->parsed()) return startGenerate(generate);
  if (digest.command->parsed()) {
    Instance instance;
    if (!readInstance(digest.dataPath, instance)) return 1;
    return digestCommand(instance);
  }
  if (import.command->parsed()) {
    if (!import.options.solutionPath.empty() && import.options.outPath.empty())
      return usageError(app,
                        "--solution prints its plan on standard output: give --out the "
                        "data file");
    return importCommand(import.options);
  }
  if (model.command->parsed()) return startModel(app, model);
  if (cost.command->parsed()) return startCost(app, cost);
  if (optimum.command->parsed()) return startOptimum(optimum);
  if (report.command->parsed()) return startReport(report);
  if (summary.command->parsed()) {
    Evaluator::parse(summary.evaluator, summary.options.evaluator);
    return summaryCommand(summary.options);
  }
  const std::string searchError = chooseSearch(run);
  if (!searchError.empty()) return usageError(app, searchError);
  return startRun(run);
}
