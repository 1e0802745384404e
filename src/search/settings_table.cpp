/*
 * Holds the one table that describes the search settings and turns its entries into text. The
 * table is built on first use and then shared, and its order is the order in which callers list
 * the settings. An entry reaches its value through a pointer to a SearchSettings member, so the
 * same entry can read the value from whichever settings object is passed. Limits are only stored
 * here; these functions check no value against them.
 */
#include "search/settings_table.h"

#include <charconv>

#include "formats/result_formats.h"

namespace {

// Limits of the search settings: far beyond any use, low enough that no count overflows.
constexpr double kMostReplications = 100000;
constexpr double kMostIterations = 10000000;
// The largest of the whole-number limits, still below 2147483647, the most that a 32-bit int field
// can hold.
constexpr double kMostLevelDivisor = 1000000000;
constexpr double kMostMoveFailures = 100000;
// The longest time limit: elapsed time is measured in 32-bit milliseconds, good for 24 days.
constexpr double kMostSeconds = 1000000.0;

std::vector<SearchSetting> makeTable() {
  std::vector<SearchSetting> table;
  // Has no member pointer, since the field is an enum: code that reads a value must handle this
  // kind before it follows `count` or `seconds`.
  SearchSetting search{kRunSettingsSearch, SettingKind::search, "S"};
  search.help =
      "the search: deluge (the great deluge, the default) or anneal (a simulated annealing over "
      "swaps of machines)";
  table.push_back(search);

  SearchSetting replications{"replications", SettingKind::count, "N",
                             &SearchSettings::replications};
  replications.deluge = kReplications;
  replications.most = kMostReplications;
  replications.help = "replications of the search";
  table.push_back(replications);

  SearchSetting iterations{"iterations", SettingKind::count, "N", &SearchSettings::iterations};
  iterations.deluge = kMaxIterations;
  iterations.anneal = kAnnealMoves;
  // A factor, not a total: at N = 12 it stands for 2000 x 12 x 12 = 288000 moves.
  iterations.annealOnData = kAnnealChangeMovesPerPair;
  iterations.annealOnDataWhen =
      "where every product has one machine and swaps are costed by their change";
  iterations.most = kMostIterations;
  iterations.help = "iterations of a replication at most; the anneal's moves of a replication";
  table.push_back(iterations);

  SearchSetting rejections{"rejections", SettingKind::count, "N", &SearchSettings::rejections};
  rejections.deluge = kStagnationLimit;
  rejections.most = kMostIterations;
  // Keeps the setting out of the run settings text of an anneal.
  rejections.delugeOnly = true;
  rejections.help = "deluge: consecutive rejections that end a replication";
  table.push_back(rejections);

  // The null fills the place of `count`, so that the member pointer lands in `seconds`, the one
  // that this kind reads.
  SearchSetting timeLimit{"time-limit", SettingKind::seconds, "SECONDS", nullptr,
                          &SearchSettings::timeLimitSeconds};
  timeLimit.deluge = kTimeLimitSeconds;
  timeLimit.most = kMostSeconds;
  timeLimit.help = "seconds of a replication at most, a fraction allowed";
  table.push_back(timeLimit);

  SearchSetting levelDivisor{"level-divisor", SettingKind::count, "N",
                             &SearchSettings::levelDivisor};
  levelDivisor.deluge = kLevelDivisor;
  levelDivisor.most = kMostLevelDivisor;
  levelDivisor.delugeOnly = true;
  levelDivisor.help = "deluge: the water level falls by the initial cost / N per iteration";
  table.push_back(levelDivisor);

  SearchSetting moveFailures{"move-failures", SettingKind::count, "N",
                             &SearchSettings::moveFailures};
  moveFailures.deluge = kFailuresPerCall;
  moveFailures.most = kMostMoveFailures;
  moveFailures.delugeOnly = true;
  moveFailures.help = "deluge: failed trials that end an insertion move";
  table.push_back(moveFailures);

  // Shares the int pointer `count` with the whole numbers; the kind alone decides that it is
  // written as on or off.
  SearchSetting lazy{"lazy", SettingKind::onOff, "on|off", &SearchSettings::lazy};
  lazy.deluge = 1;
  lazy.help =
      "on: where it pays, a candidate that the search rejects on a bound of its cost is not "
      "solved in full (with the direct evaluator); the results are the same";
  table.push_back(lazy);
  return table;
}

// `seconds` in the fewest fixed digits that read back as the same number.
std::string secondsText(double seconds) {
  // Fixed notation of a double can run long: about 309 digits for the largest values and some 327
  // characters for the smallest, so the buffer must not be cut to an everyday length.
  char text[400];
  const std::to_chars_result printed =
      std::to_chars(text, text + sizeof text - 1, seconds, std::chars_format::fixed);
  // to_chars writes no terminating null, so the end of the text comes from the pointer it returns.
  return std::string(text, printed.ptr);
}

// A default of the table as its setting writes it.
std::string numberText(const SearchSetting& setting, double value) {
  if (setting.kind == SettingKind::seconds) return secondsText(value);
  if (setting.kind == SettingKind::onOff) return value != 0 ? "on" : "off";
  // The table keeps defaults as double; without the cast, 100 would come out as 100.000000.
  return std::to_string(static_cast<long long>(value));
}

}  // namespace

const std::vector<SearchSetting>& searchSettingsTable() {
  // Initialised once, even when threads make the first call together, and kept until the program
  // ends, so callers may hold the reference.
  static const std::vector<SearchSetting> table = makeTable();
  return table;
}

std::string settingValueText(const SearchSetting& setting, const SearchSettings& settings) {
  switch (setting.kind) {
    case SettingKind::search:
      return searchName(settings.search);
    case SettingKind::count:
      return std::to_string(settings.*setting.count);
    case SettingKind::onOff:
      return settings.*setting.count != 0 ? "on" : "off";
    // Leaves the switch for the return below it, which follows `seconds` and so must be reached by
    // this kind alone.
    case SettingKind::seconds:
      break;
  }
  return secondsText(settings.*setting.seconds);
}

std::string settingDefaultText(const SearchSetting& setting) {
  if (setting.kind == SettingKind::search) return searchName(SearchSettings{}.search);
  std::string text = numberText(setting, setting.deluge);
  // Zero means that both searches share the default, so a real anneal default of 0 could not be
  // shown. It also ends the text before `annealOnData`, which therefore needs `anneal` set too.
  // Iterations pass both tests: "100 for deluge, 1500 for anneal, 2000 x N x N where ...".
  if (setting.anneal == 0) return text;
  text += " for deluge, " + numberText(setting, setting.anneal) + " for anneal";
  if (setting.annealOnData != 0)
    text +=
        ", " + numberText(setting, setting.annealOnData) + " x N x N " + setting.annealOnDataWhen;
  return text;
}

std::string settingHelp(const SearchSetting& setting) {
  // The help of this setting already names its default.
  if (setting.kind == SettingKind::search) return setting.help;
  return std::string(setting.help) + " (default: " + settingDefaultText(setting) + ")";
}
