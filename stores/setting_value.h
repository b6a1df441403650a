#pragma once
// The typed value of one entry of the settings and users tables.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace Lumoba::Utils {

// One of four kinds: signed 32-bit integer, unsigned 32-bit integer, boolean,
// byte string. The kind decides the section of the settings file it is saved to.
using SettingValue = std::variant<std::int32_t, std::uint32_t, bool, std::string>;

// Key -> value, ordered by key (files are written in key order).
using SettingsTable = std::map<std::string, SettingValue, std::less<>>;

}  // namespace Lumoba::Utils
