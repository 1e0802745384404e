#pragma once

// The search's settings, each once: its name (the option "--NAME" and the key of its line in
// "Run_settings.txt"), its place in SearchSettings, its default, its limits and its help. The
// command line, the settings file's writer and `mlayout --list-settings` (which mlayout-batch
// reads) all take them from here: a new setting is a line of the table and its field.

#include <string>
#include <vector>

#include "search/search_context.h"

// What a setting's value is: a name of a search, a whole number, a number of seconds, or on or
// off (1 or 0 in its `count` field).
enum class SettingKind { search, count, seconds, onOff };

struct SearchSetting {
  const char* name;  // the option without its "--", the key in "Run_settings.txt"
  SettingKind kind;
  const char* typeName;                       // the value's name in the help: "S", "N", "SECONDS"
  int SearchSettings::*count = nullptr;       // count and onOff: the field it sets
  double SearchSettings::*seconds = nullptr;  // SettingKind::seconds: the field it sets
  double deluge = 0;  // the default of the deluge (of both searches unless `anneal` is set)
  double anneal = 0;  // the anneal's own default where it differs, otherwise 0
  // Its default per pair of locations (times N x N) on data whose swaps are costed by their
  // change (forced_assignment.h), where it differs, otherwise 0; `annealOnDataWhen` tells when.
  double annealOnData = 0;
  const char* annealOnDataWhen = "";
  double most = 0;          // the largest value taken; the least is 1 (above 0 for seconds)
  bool delugeOnly = false;  // a setting that the anneal does not have
  const char* help = "";    // the help's text before "(default: ...)"
};

// The search's settings, in the order of the help and of "Run_settings.txt".
const std::vector<SearchSetting>& searchSettingsTable();

// The text of `value` as the option reads it and "Run_settings.txt" records it: a whole number,
// or seconds with no exponent in the fewest digits that read back as the same number ("600",
// "1000000", "0.25").
std::string settingValueText(const SearchSetting& setting, const SearchSettings& settings);

// The default of `setting` in the help: "10", or "100 for deluge, 1500 for anneal, ..." where the
// searches differ.
std::string settingDefaultText(const SearchSetting& setting);

// The whole help line of `setting`: its help and its default.
std::string settingHelp(const SearchSetting& setting);
