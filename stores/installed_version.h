#pragma once
// The installed version: the string value "Version" of the per-user key
// "SOFTWARE\\Lumoba". Both programs read it. The main program records its own
// version there at its first start for this user (an installation cannot write into
// every user's registry); after that only the updater changes it.
#include <string>
#include <string_view>

namespace Lumoba::Utils {

inline constexpr std::string_view kVersionKey = "SOFTWARE\\Lumoba";
inline constexpr std::string_view kVersionValue = "Version";
// Longest version kept (UTF-16 units); a longer stored value reads as none.
inline constexpr std::size_t kMaxVersionUnits = 14;

// The installed version; empty when the key or value is missing, not a string, or
// longer than kMaxVersionUnits.
std::string ReadInstalledVersion();

// Writes the installed version into the existing key; false when the key does not
// exist or the store cannot be written.
bool WriteInstalledVersion(std::string_view version);

// Records `version` when no version is recorded yet, creating the key if needed; a
// recorded version (the updater's) is kept. False when the store cannot be written.
bool RecordInstalledVersionIfMissing(std::string_view version);

// Number of UTF-16 units of UTF-8 text (a character beyond the BMP counts 2).
std::size_t Utf16Units(std::string_view utf8);

}  // namespace Lumoba::Utils
