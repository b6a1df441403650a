/*
 * Reads a process's parent from its /proc stat record and follows those links upward to test
 * ancestry, reading one file per step.
 */
#include "platform/process_tree.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace Lumoba::Platform {

std::optional<pid_t> ParentProcess(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    if (!file) return std::nullopt;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, so
    // the fields are read after the last ')'.
    std::string line;
    if (!std::getline(file, line) || line.size() > 4096) return std::nullopt;
    const auto close = line.rfind(')');
    // For "42 (a) b) S 7 ...", close is the last ')' and the state 'S' sits two bytes after it.
    // The number after "S " gives parent 7. The bound requires at least one byte after the state's
    // following blank.
    if (close == std::string::npos || close + 4 >= line.size()) return std::nullopt;
    const char* p = line.data() + close + 2;  // the state letter
    const char* end = line.data() + line.size();
    if (p + 2 > end || p[1] != ' ') return std::nullopt;
    p += 2;
    pid_t parent = 0;
    auto [next, ec] = std::from_chars(p, end, parent);
    if (ec != std::errc() || next == p) return std::nullopt;
    return parent;
}

bool IsSameOrDescendant(pid_t candidate, pid_t ancestor, int maxSteps) {
    if (candidate <= 0 || ancestor <= 0) return false;
    pid_t current = candidate;
    for (int step = 0;; ++step) {
        if (current == ancestor) return true;
        // With maxSteps 8, the candidate and at most eight ancestors are compared before giving
        // up.
        if (step >= maxSteps || current <= 1) return false;
        auto parent = ParentProcess(current);
        if (!parent) return false;
        current = *parent;
    }
}

}  // namespace Lumoba::Platform
