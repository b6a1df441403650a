// LumobaUpdate: asks the service for a newer version and, when there is one,
// downloads it beside itself, verifies it and hands it to Unfurl, which replaces
// the installation once this program has ended. LumobaBox is started again when
// the window closes, unless an installation was started (Unfurl starts it then).
// SIGTERM and SIGINT close the window like its cancel button.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>

#include "platform/message_bus.h"
#include "platform/paths.h"
#include "ui/layout_error.h"
#include "updater/c_update_version_dlg.h"

namespace {

gboolean Quit_cb(gpointer dialog) {
    auto* dlg = static_cast<Lumoba::Updater::CUpdateVersionDlg*>(dialog);
    if (dlg->IsCreated()) dlg->Close();
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "LumobaUpdate: no display\n");
        return 1;
    }
    Lumoba::Platform::AttachThreadToMainContext();
    const std::string folder = Lumoba::Platform::ExecutableFolder().string() + "/";
    Lumoba::Updater::CUpdateVersionDlg dialog(folder);
    try {
        dialog.Create(nullptr, "LumobaUpdate");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "LumobaUpdate: %s\n", e.what());
        Lumoba::Updater::StartProgramFrom(folder, Lumoba::Updater::kMainProgramName);
        return 1;
    }
    dialog.CenterWindow();
    dialog.ShowWindow();
    g_unix_signal_add(SIGTERM, Quit_cb, &dialog);
    g_unix_signal_add(SIGINT, Quit_cb, &dialog);
    try {
        dialog.StartCheck();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "LumobaUpdate: cannot start the check thread: %s\n", e.what());
        return 1;
    }
    gtk_main();
    dialog.JoinThreads();
    return 0;
}
