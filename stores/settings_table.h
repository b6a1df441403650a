#pragma once
// The process-wide live settings table and its typed getters and writers.
//
// The main window copies its settings store into g_settingsTable at start-up and
// back when the file is to be written; in between every change goes here only.
// Used on the UI thread only.
#include <string>
#include <string_view>

#include "stores/setting_value.h"

namespace Lumoba::Utils {

extern SettingsTable g_settingsTable;

// Each getter returns whether `key` holds a value of a matching kind; `out` is
// untouched otherwise. Integers of either kind are read by GetSettingInt (an
// unsigned value keeps its bits).
bool GetSettingBool(std::string_view key, bool& out, const SettingsTable& table = g_settingsTable);
bool GetSettingInt(std::string_view key, int& out, const SettingsTable& table = g_settingsTable);
bool GetSettingString(std::string_view key, std::string& out,
                      const SettingsTable& table = g_settingsTable);

// Replaces the key's value; the value's kind decides where it is saved.
void PutSetting(std::string_view key, SettingValue value, SettingsTable& table = g_settingsTable);

}  // namespace Lumoba::Utils
