#pragma once
// The reports the crash hook left in the crash folder, and the record of which
// of them the user has already been told about (the file ".told" in the same
// folder, holding the name of the newest report told).
//
// Report names are "crash-<seconds>-<pid>.txt" or "crash-<seconds>-<pid>-<n>.txt";
// other files are not reports.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace Lumoba::App {

// Orders report names by time, then process, then serial; nullopt for a name
// that is not a report's.
std::optional<std::tuple<std::int64_t, std::int64_t, std::int64_t>> CrashReportKey(
    std::string_view fileName);

struct UntoldCrashReports {
    int count = 0;       // reports newer than the last one told
    std::string newest;  // the newest report's file name
};

// The reports in `folder` newer than the one recorded as told; nullopt when
// there are none (or no folder). A missing or unreadable record counts as
// nothing told.
std::optional<UntoldCrashReports> FindUntoldCrashReports(const std::filesystem::path& folder);

// Removes all but the newest `keep` reports of `folder`, so a process that
// crashes again and again cannot fill the disk. The number removed.
int PruneCrashReports(const std::filesystem::path& folder, std::size_t keep);

// Records `newest` as told, replacing the record atomically. False on failure.
bool MarkCrashReportsTold(const std::filesystem::path& folder, const std::string& newest);

}  // namespace Lumoba::App
