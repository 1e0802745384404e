/*
 * Checks that the table of search settings agrees with the SearchSettings fields it describes and
 * with the texts shown to users. Table entries reach their fields through pointers to members, so
 * one loop can compare defaults, change a field and read it back as text. Entries are looked up by
 * kind or name, not by their place in the table.
 */
#include "search/settings_table.h"

#include <gtest/gtest.h>

#include <string>

// The table of the search's settings against the settings a search starts from, and the texts
// its values are written in.

namespace {

// Each setting of the table sets its own field, and its default is the field's own.
TEST(SettingsTable, EachSettingSetsItsFieldFromItsDefault) {
  for (const SearchSetting& setting : searchSettingsTable()) {
    SCOPED_TRACE(setting.name);
    const SearchSettings defaults;
    SearchSettings changed;
    switch (setting.kind) {
      case SettingKind::search:
        EXPECT_EQ(settingDefaultText(setting), "deluge");
        changed.search = SearchKind::anneal;
        EXPECT_EQ(settingValueText(setting, changed), "anneal");
        break;
      case SettingKind::count:
        ASSERT_NE(setting.count, nullptr);
        EXPECT_EQ(defaults.*setting.count, setting.deluge);
        // Writing through the entry's member pointer and reading the text back shows that both use
        // the same field.
        changed.*setting.count = 7;
        EXPECT_EQ(settingValueText(setting, changed), "7");
        break;
      case SettingKind::onOff:
        ASSERT_NE(setting.count, nullptr);
        EXPECT_EQ(defaults.*setting.count, setting.deluge);
        EXPECT_EQ(settingDefaultText(setting), setting.deluge != 0 ? "on" : "off");
        // Both values are written because one of them may equal the default and would prove
        // nothing alone.
        changed.*setting.count = 0;
        EXPECT_EQ(settingValueText(setting, changed), "off");
        changed.*setting.count = 1;
        EXPECT_EQ(settingValueText(setting, changed), "on");
        break;
      case SettingKind::seconds:
        ASSERT_NE(setting.seconds, nullptr);
        EXPECT_EQ(defaults.*setting.seconds, setting.deluge);
        changed.*setting.seconds = 7;
        EXPECT_EQ(settingValueText(setting, changed), "7");
        break;
    }
    EXPECT_NE(settingHelp(setting).find(setting.help), std::string::npos);
  }
}

TEST(SettingsTable, SecondsAreWrittenInTheDigitsTheOptionReads) {
  const SearchSetting* timeLimit = nullptr;
  // With several entries in seconds the last one would be kept.
  for (const SearchSetting& setting : searchSettingsTable())
    if (setting.kind == SettingKind::seconds) timeLimit = &setting;
  ASSERT_NE(timeLimit, nullptr);
  struct Case {
    double seconds;
    const char* text;
  };
  // The large and small values guard against exponent notation: common default formatting with six
  // digits would write 1000000 as 1e+06.
  const Case cases[] = {
      {600, "600"}, {1000000, "1000000"}, {0.25, "0.25"}, {1.5, "1.5"}, {0.001, "0.001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SearchSettings settings;
    settings.*timeLimit->seconds = c.seconds;
    EXPECT_EQ(settingValueText(*timeLimit, settings), c.text);
  }
}

// The defaults as the help shows them, the anneal's own where the searches differ.
TEST(SettingsTable, DefaultsInTheHelp) {
  struct Case {
    const char* name;
    const char* defaults;
  };
  // One setting can have several defaults, so the text may be a phrase instead of a number, as for
  // iterations.
  const Case cases[] = {
      {"replications", "10"},
      {"iterations",
       "100 for deluge, 1500 for anneal, 2000 x N x N where every product has one machine and "
       "swaps "
       "are costed by their change"},
      {"rejections", "20"},
      {"time-limit", "600"},
      {"level-divisor", "100"},
      {"move-failures", "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchSetting* found = nullptr;
    for (const SearchSetting& setting : searchSettingsTable())
      if (std::string(setting.name) == c.name) found = &setting;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(settingDefaultText(*found), c.defaults);
    // The help is the entry's own text with the defaults appended in brackets, so a change to
    // either shows here.
    EXPECT_EQ(settingHelp(*found), std::string(found->help) + " (default: " + c.defaults + ")");
  }
}

}  // namespace
