/*
 * Holds the process-wide settings table and reads or replaces its entries by key; each getter
 * checks which kind the stored value holds before copying it into the caller's output.
 */
#include "stores/settings_table.h"

namespace Lumoba::Utils {

SettingsTable g_settingsTable;

bool GetSettingBool(std::string_view key, bool& out, const SettingsTable& table) {
    auto it = table.find(key);
    if (it == table.end()) return false;
    if (const bool* value = std::get_if<bool>(&it->second)) {
        out = *value;
        return true;
    }
    return false;
}

bool GetSettingInt(std::string_view key, int& out, const SettingsTable& table) {
    auto it = table.find(key);
    if (it == table.end()) return false;
    if (const auto* value = std::get_if<std::int32_t>(&it->second)) {
        out = *value;
        return true;
    }
    // An unsigned value is cast to int, so a stored 4294967295 comes back as -1.
    if (const auto* value = std::get_if<std::uint32_t>(&it->second)) {
        out = static_cast<int>(*value);
        return true;
    }
    return false;
}

bool GetSettingString(std::string_view key, std::string& out, const SettingsTable& table) {
    auto it = table.find(key);
    if (it == table.end()) return false;
    if (const auto* value = std::get_if<std::string>(&it->second)) {
        out = *value;
        return true;
    }
    return false;
}

void PutSetting(std::string_view key, SettingValue value, SettingsTable& table) {
    // Replaces any existing value whatever its kind, so a key holding a string can come to hold an
    // integer.
    table.insert_or_assign(std::string(key), std::move(value));
}

}  // namespace Lumoba::Utils
