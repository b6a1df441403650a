#pragma once
// Starts the unpacking tool. The installation folder is normally the user's own
// (no elevation needed); when it is not writable the tool is started through the
// elevation helper (pkexec), whose refusal counts as a failed start. The start
// counts as done only when the tool reports that it runs (kUnfurlReadyLine), so a
// missing tool, a refused elevation or a tool that dies at once are all failures.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "updater/unfurl_command.h"

namespace Lumoba::Updater {

struct UnfurlStart {
    bool started = false;
    bool elevated = false;
    int code = 0;  // errno of a failed start, or the helper's exit status
};

struct UnfurlLaunchOptions {
    // The elevation helper, looked up in PATH when it has no slash.
    std::string elevationHelper = "pkexec";
    // How long the tool may take to report (the user may have to authenticate).
    std::chrono::milliseconds directTimeout{10000};
    std::chrono::milliseconds elevatedTimeout{300000};
    // Whether the target can be written without elevation.
    std::function<bool(const std::filesystem::path&)> writable;  // default: FolderWritable
};

// True when the folder can be written by this process.
bool FolderWritable(const std::filesystem::path& folder);

// Starts `command` for the target folder `target` (elevated when it is not writable).
UnfurlStart StartUnfurl(const UnfurlCommand& command, const std::filesystem::path& target,
                        const UnfurlLaunchOptions& options = {});

}  // namespace Lumoba::Updater
