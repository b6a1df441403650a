#pragma once
// How much memory a group of processes takes, read from /proc: the proportional
// set size (PSS) of each process, which shares pages fairly between the
// processes that map them, so a sum over processes counts every page once.
#include <sys/types.h>

#include <optional>
#include <string_view>
#include <vector>

namespace Lumoba::Platform {

// `root` and every process started from it, directly or through others, that
// belongs to the calling user. Other users' processes are never listed, even
// when their parent is in the tree. `root` first; empty when `root` is gone.
std::vector<pid_t> OwnProcessTree(pid_t root);

// The "Pss:" figure of an smaps_rollup text, in KiB; nullopt when it has none.
std::optional<long long> ParsePssKiB(std::string_view smapsRollup);

// The PSS of `pid` in KiB; nullopt when the process is gone or not readable.
std::optional<long long> ProcessPssKiB(pid_t pid);

// The summed PSS of `pids` in KiB (the ones not readable count 0).
long long SummedPssKiB(const std::vector<pid_t>& pids);

}  // namespace Lumoba::Platform
