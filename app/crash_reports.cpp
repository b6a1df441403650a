/*
 * Parses report file names into a sortable key and uses that key for three folder scans: counting
 * the reports newer than the one named in ".told", deleting all but the newest few, and rewriting
 * the record. Tuples compare element by element, so keys order by seconds, then pid, then serial.
 * A two-part name gets serial 0 and so sorts before its "-1" sibling. A directory error ends a
 * scan quietly with what was found so far.
 */
#include "app/crash_reports.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"

namespace Lumoba::App {

namespace {

constexpr std::string_view kToldRecord = ".told";
constexpr std::size_t kMaxRecordBytes = 256;

std::optional<std::int64_t> Number(std::string_view text) {
    // Only plain digits with nothing after them and no negative value pass; the 18-character cap
    // keeps every accepted value inside int64.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::tuple<std::int64_t, std::int64_t, std::int64_t>> CrashReportKey(
    std::string_view name) {
    constexpr std::string_view kPrefix = "crash-", kSuffix = ".txt";
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
    // "crash-100-42-3.txt" becomes "100-42-3", which the loop splits into 100, 42 and 3.
    name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    std::vector<std::int64_t> parts;
    // Up to four pieces are collected so that a fourth one is seen and refused; an empty piece, as
    // in "100--3", fails Number.
    while (parts.size() < 4) {
        const auto dash = name.find('-');
        auto value = Number(name.substr(0, dash));
        if (!value) return std::nullopt;
        parts.push_back(*value);
        if (dash == std::string_view::npos) break;
        name.remove_prefix(dash + 1);
    }
    // A single number, or four and more, is not a report name.
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    return std::tuple{parts[0], parts[1], parts.size() == 3 ? parts[2] : 0};
}

std::optional<UntoldCrashReports> FindUntoldCrashReports(const std::filesystem::path& folder) {
    std::optional<std::tuple<std::int64_t, std::int64_t, std::int64_t>> told;
    {
        std::ifstream in(folder / kToldRecord);
        std::string line;
        // Only the first line counts; a line that is too long or not a report name leaves `told`
        // empty, so every report counts as untold.
        if (in && std::getline(in, line) && line.size() <= kMaxRecordBytes)
            told = CrashReportKey(line);
    }
    UntoldCrashReports result;
    std::optional<std::tuple<std::int64_t, std::int64_t, std::int64_t>> newest;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        const auto key = CrashReportKey(name);
        // Reports at or before the told key are skipped, so recording the newest once hides all
        // older ones.
        if (!key || (told && *key <= *told)) continue;
        ++result.count;
        if (!newest || *key > *newest) {
            newest = key;
            result.newest = name;
        }
    }
    if (result.count == 0) return std::nullopt;
    return result;
}

int PruneCrashReports(const std::filesystem::path& folder, std::size_t keep) {
    using Key = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
    std::vector<std::pair<Key, std::filesystem::path>> reports;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (auto key = CrashReportKey(it->path().filename().string()))
            reports.emplace_back(*key, it->path());
    }
    // With `keep` 0 every report is removed; failed removals are not counted.
    if (reports.size() <= keep) return 0;
    // Sorted newest first, so the entries from index `keep` on are the oldest.
    std::sort(reports.begin(), reports.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    int removed = 0;
    for (std::size_t i = keep; i < reports.size(); ++i)
        if (std::filesystem::remove(reports[i].second, ec)) ++removed;
    return removed;
}

bool MarkCrashReportsTold(const std::filesystem::path& folder, const std::string& newest) {
    // A name that would not parse back is refused, since FindUntoldCrashReports would then count
    // every report as untold; the trailing newline suits its getline.
    if (!CrashReportKey(newest)) return false;
    return Platform::WriteFileAtomically(folder / kToldRecord, newest + "\n");
}

}  // namespace Lumoba::App
