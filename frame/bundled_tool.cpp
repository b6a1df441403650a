#include "frame/bundled_tool.h"

#include <glib.h>

#include <cstdio>
#include <string>

namespace Lumoba::Frame {

bool StartBundledTool(const std::filesystem::path& programFolder, std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return false;
    std::string path = (programFolder / "bin" / std::string(name)).string();
    gchar* argv[] = {path.data(), nullptr};
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the tool through a short-lived
    // intermediate process, so the tool is never our child and leaves no zombie.
    bool started = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_STDIN_FROM_DEV_NULL, nullptr,
                                 nullptr, nullptr, &error);
    if (!started) {
        std::fprintf(stderr, "tool %s not started: %s\n", path.c_str(),
                     error ? error->message : "unknown error");
        if (error) g_error_free(error);
    }
    return started;
}

}  // namespace Lumoba::Frame
