#pragma once
// WebKit's web process (page scripts and the script bridge) runs inside a
// bubblewrap sandbox where bubblewrap works on this system. The sandbox sees the
// system's libraries and fonts but not the user's files, except what the bridge
// needs: the bus folder (read-write) to reach the main window, the program's
// data folder read-only (the settings the bridge reads back to the settings
// page) and its config folder (the per-user registry the bridge keeps a flag in). WebKit gives the
// sandbox the session bus through a proxy and ends the process when that proxy cannot start, so the
// sandbox is used only with a session bus to proxy. Where bubblewrap is missing or cannot make
// namespaces, or there is no session bus, the web process runs without the sandbox and the start
// says so in the log.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace Lumoba::Web {

// Where WebKit looks for bubblewrap.
inline constexpr const char* kBubblewrapPath = "/usr/bin/bwrap";

// True when `bwrap` runs a trivial program in new namespaces here, within a few
// seconds (a hung trial counts as a failure).
bool BubblewrapWorks(const std::string& bwrap = kBubblewrapPath);

// True when a D-Bus session bus is named (DBUS_SESSION_BUS_ADDRESS) or its
// socket is in the runtime folder ($XDG_RUNTIME_DIR/bus).
bool SessionBusAvailable();

// The folders the sandbox shows.
struct SandboxFolders {
    std::filesystem::path bus;           // read-write
    std::filesystem::path dataFolder;    // read-only
    std::filesystem::path configFolder;  // read-write
};

// Turns the sandbox on for `context` with `folders` exposed, when
// bubblewrap works and there is a session bus; otherwise leaves it off and logs why. Call before
// the context starts its first web process. True when the sandbox is on.
bool EnableWebProcessSandbox(WebKitWebContext* context, const SandboxFolders& folders);

}  // namespace Lumoba::Web
