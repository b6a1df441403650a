/*
 * Decides at start whether the web process can run under bubblewrap and, if it can, turns WebKit's
 * sandbox on with the given folders. EnableWebProcessSandbox checks for a session bus first, then
 * makes a trial run of bubblewrap. Only when both pass does it enable the sandbox, adding the bus
 * and config folders read-write and the data folder read-only.
 */
#include "browser/web_process_sandbox.h"

#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace Lumoba::Web {

namespace {

// How long the trial run may take before it counts as a failure.
constexpr gint64 kTrialLimitUs = 5 * G_USEC_PER_SEC;

}  // namespace

bool BubblewrapWorks(const std::string& bwrap) {
    if (::access(bwrap.c_str(), X_OK) != 0) return false;
    // The namespaces the page engine asks for, around a program that does nothing.
    const char* argv[] = {bwrap.c_str(),
                          "--ro-bind",
                          "/",
                          "/",
                          "--dev",
                          "/dev",
                          "--proc",
                          "/proc",
                          "--unshare-pid",
                          "--unshare-uts",
                          "--unshare-ipc",
                          "--unshare-net",
                          "--die-with-parent",
                          "true",
                          nullptr};
    GPid pid = 0;
    g_autoptr(GError) error = nullptr;
    const auto flags =
        static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH |
                                 G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    // Spawned without reaping so the loop below waits for this child itself; a failed spawn means
    // bubblewrap cannot be used.
    if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, flags, nullptr, nullptr, &pid,
                       &error)) {
        return false;
    }
    const gint64 end = g_get_monotonic_time() + kTrialLimitUs;
    int status = 0;
    for (;;) {
        // Polls every 2 ms: 0 means the child is still running, EINTR retries, and any other error
        // gives up. At the 5 s limit the child is killed, then reaped so it leaves no zombie.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return false;
        if (g_get_monotonic_time() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        g_usleep(2000);
    }
    // Only a normal exit with status 0 counts; a death by signal or any non-zero exit gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SessionBusAvailable() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    // A named address counts unless it is "disabled:". With no address, the bus counts only when
    // $XDG_RUNTIME_DIR is an absolute path holding a socket named bus.
    if (address && *address) return std::string_view(address) != "disabled:";
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/') return false;
    struct stat st {};
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool EnableWebProcessSandbox(WebKitWebContext* context, const SandboxFolders& folders) {
    if (!SessionBusAvailable()) {
        g_message("the page sandbox is off: there is no D-Bus session bus for its proxy");
        return false;
    }
    if (!BubblewrapWorks()) {
        g_message("the page sandbox is off: %s is missing or cannot make namespaces here",
                  kBubblewrapPath);
        return false;
    }
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_add_path_to_sandbox(context, folders.bus.c_str(), FALSE);
    webkit_web_context_add_path_to_sandbox(context, folders.dataFolder.c_str(), TRUE);
    webkit_web_context_add_path_to_sandbox(context, folders.configFolder.c_str(), FALSE);
    g_debug("the page sandbox is on; it sees %s, %s (read-only) and %s", folders.bus.c_str(),
            folders.dataFolder.c_str(), folders.configFolder.c_str());
    return true;
}

}  // namespace Lumoba::Web
