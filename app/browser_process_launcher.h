#pragma once
// Starting browser processes: the executable itself with a "--browser" command
// line. The child's argv is the command line split on blanks, so the text it
// joins back is exactly the composed one. An account's credentials never appear
// on the command line: they go through a private pipe (credential_channel.h).
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window_types.h"

namespace Lumoba::App {

// Starts an ordinary tab's browser process for `url`; with a small-account slot
// (small_account_slots.h) the process keeps its web data in that slot. False when
// the command line does not fit or the process cannot be started.
bool StartBrowserProcess(std::string_view url, int tabId, Platform::HWND frameWindow,
                         int sessionSlot = 0);

// Starts an account tab's browser process; `credentials` is the account record's
// map ("url", "userName", "password", "pageUserId", "pagePasswordId"). False,
// and nothing started, when a key is missing.
bool StartBrowserProcess(int tabId, Platform::HWND frameWindow,
                         std::map<std::string, std::string> credentials);

// Starts `executable` with the arguments of `commandLine`, which must begin with
// the executable path and a blank. With `credentials` (the parsed form: keys
// "userName", "passWd", "userNameId", "passWdId"), they are handed over through
// an inherited pipe. The child is reaped in the background. Returns its id.
std::optional<pid_t> SpawnBrowserProcess(const std::string& executable,
                                         std::string_view commandLine,
                                         const std::map<std::string, std::string>* credentials);

}  // namespace Lumoba::App
