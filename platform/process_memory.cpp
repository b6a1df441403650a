/*
 * Lists the calling user's processes that descend from a root and sums their proportional set
 * sizes. OwnProcessTree scans /proc once and builds a parent-to-child map through ParentProcess.
 * It then walks that map breadth first from the root. ProcessPssKiB reads a process's
 * smaps_rollup, and ParsePssKiB takes the figure from its first "Pss:" line.
 */
#include "platform/process_memory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <map>
#include <string>

#include "platform/process_tree.h"

namespace Lumoba::Platform {

namespace {

// smaps_rollup is a few hundred bytes; anything far longer is not one.
constexpr std::size_t kMaxRollupBytes = 64 * 1024;

std::optional<pid_t> PidOfName(const char* name) {
    pid_t pid = 0;
    const std::string_view text(name);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    // Only all-digit names above zero are process folders, so entries like "self" or "0" are
    // skipped.
    if (ec != std::errc() || end != text.data() + text.size() || pid <= 0) return std::nullopt;
    return pid;
}

// The calling user's processes, by their parent.
std::multimap<pid_t, pid_t> ChildrenOfOwnProcesses() {
    std::multimap<pid_t, pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (!proc) return children;
    const uid_t uid = ::getuid();
    while (const dirent* entry = ::readdir(proc)) {
        const auto pid = PidOfName(entry->d_name);
        if (!pid) continue;
        struct stat st {};
        // A process that ended between readdir and fstatat fails the call and is skipped, as is
        // any process of another user.
        if (::fstatat(::dirfd(proc), entry->d_name, &st, 0) != 0 || st.st_uid != uid) continue;
        if (const auto parent = ParentProcess(*pid)) children.emplace(*parent, *pid);
    }
    ::closedir(proc);
    return children;
}

}  // namespace

std::vector<pid_t> OwnProcessTree(pid_t root) {
    std::vector<pid_t> tree;
    struct stat st {};
    const std::string rootDir = "/proc/" + std::to_string(root);
    // A root that is not positive, has no /proc folder or belongs to another user gives an empty
    // tree.
    if (root <= 0 || ::stat(rootDir.c_str(), &st) != 0 || st.st_uid != ::getuid()) return tree;
    const auto children = ChildrenOfOwnProcesses();
    tree.push_back(root);
    // Breadth first; a pid is seen once, since each has one parent.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it)
            if (it->second != root) tree.push_back(it->second);
    }
    return tree;
}

std::optional<long long> ParsePssKiB(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Only the first "Pss:" line decides the result: "Pss:   1234 kB" yields 1234, while a
        // missing number, a negative value or any unit other than " kB" yields nullopt without
        // looking further.
        if (line.substr(0, 4) != "Pss:") continue;
        line.remove_prefix(4);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        long long kib = 0;
        auto [next, ec] = std::from_chars(line.data(), line.data() + line.size(), kib);
        if (ec != std::errc() || next == line.data() || kib < 0) return std::nullopt;
        const std::string_view unit(next, line.data() + line.size() - next);
        if (unit != " kB") return std::nullopt;
        return kib;
    }
    return std::nullopt;
}

std::optional<long long> ProcessPssKiB(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (!file) return std::nullopt;
    std::string text(kMaxRollupBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount shrinks the buffer to the bytes actually read, and a file longer than kMaxRollupBytes
    // is cut there.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return ParsePssKiB(text);
}

long long SummedPssKiB(const std::vector<pid_t>& pids) {
    long long sum = 0;
    for (pid_t pid : pids) sum += ProcessPssKiB(pid).value_or(0);
    return sum;
}

}  // namespace Lumoba::Platform
