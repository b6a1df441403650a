#pragma once
// Who the crashing process is, worked out once at start from its own command
// line, because nothing of the kind can be looked up safely inside a signal
// handler.
#include <string>
#include <string_view>
#include <vector>

namespace Lumoba::Mishap {

struct StartIdentity {
    std::string program;  // file name of the executable
    std::string role;     // "main", "browser" or "plugin"
    std::string tab;      // the tab id of a browser process, else "-"
};

// From the executable's path and its arguments (argv[0] first).
StartIdentity IdentityFromArguments(std::string_view executable,
                                    const std::vector<std::string>& args);

// The running process's identity (/proc/self/exe and /proc/self/cmdline).
StartIdentity CurrentIdentity();

}  // namespace Lumoba::Mishap
