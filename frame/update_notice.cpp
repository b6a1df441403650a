/*
 * Wires the update notice into the main window. Install finds or creates the notice dialog and
 * gives it StartUpdater as its start action, registers a handler that stores the version-check
 * reply in the notice, points the frame's notice hook and the CheckUpdate shortcut at Show, and
 * sends the version check with the installed version. The destructor undoes the hooks only when
 * Install got past creating the notice. StartUpdater spawns the updater and then closes the window
 * from an idle callback.
 */
#include "frame/update_notice.h"

#include <glib.h>

#include <cstdio>

#include "dialogs/c_pop_update.h"
#include "frame/main_frame.h"
#include "platform/paths.h"
#include "service/router_method.h"
#include "stores/installed_version.h"

namespace Lumoba::Frame {

namespace {

constexpr const char* kUpdaterName = "LumobaUpdate";

// Starts the updater from the program folder, detached: it must outlive us.
bool StartUpdaterProgram() {
    std::string path = (Platform::ExecutableFolder() / kUpdaterName).string();
    gchar* argv[] = {path.data(), nullptr};
    GError* error = nullptr;
    // No child watch is added and no pid is kept: once spawned, the updater is not followed by
    // this process.
    const bool started = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_STDIN_FROM_DEV_NULL, nullptr,
                                       nullptr, nullptr, &error);
    if (!started) {
        std::fprintf(stderr, "main frame: %s not started: %s\n", path.c_str(),
                     error ? error->message : "unknown error");
        if (error) g_error_free(error);
    }
    return started;
}

}  // namespace

UpdateNotice::~UpdateNotice() {
    if (!installed_) return;
    frame_.Hooks().showUpdateNotice = nullptr;
    // Registering an empty handler replaces the one Install set, so a late version-check reply no
    // longer reaches the notice.
    frame_.Replies().RegisterHandler(Service::kUpgradeVersionCheck, {});
    // The notice may outlive this object, so its start action, which captures this, is cleared.
    if (auto* notice = Dialog::CPopUpdate::Existing()) notice->SetStartUpdater(nullptr);
}

void UpdateNotice::Install() {
    try {
        Dialog::CPopUpdate::GetOrCreate(frame_.GetGtkWindow()).SetStartUpdater([this] {
            StartUpdater();
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "main frame: update notice: %s\n", e.what());
        return;
    }
    // Set only after the notice exists: when creating it throws, nothing is hooked and the
    // destructor does nothing.
    installed_ = true;
    frame_.Replies().RegisterHandler(Service::kUpgradeVersionCheck,
                                     [](std::int32_t, const Json::Value& reply) {
                                         if (auto* notice = Dialog::CPopUpdate::Existing())
                                             notice->StoreReply(reply);
                                     });
    frame_.Hooks().showUpdateNotice = [this] { Show(); };
    frame_.SetShortcutAction(ToolbarShortcut::CheckUpdate, [this] { Show(); });
    const Service::RouterParams params = {{"versionId", Utils::ReadInstalledVersion()},
                                          {"istest", "true"}};
    // A failed send is only logged; the notice stays hooked and can still be shown, with no stored
    // reply.
    if (!frame_.Router().SendRequest(params, Service::kUpgradeVersionCheck))
        std::fprintf(stderr, "main frame: the version check was not sent\n");
}

void UpdateNotice::Show() {
    if (auto* notice = Dialog::CPopUpdate::Existing())
        notice->ShowNotice(Utils::ReadInstalledVersion());
}

void UpdateNotice::StartUpdater() {
    if (!StartUpdaterProgram()) return;
    // Closing below asks no exit question; the player's exit-question setting
    // ("bPopConfirm") is left as it is.
    // Closing is asked from the main loop: the notice's click is still being handled.
    g_idle_add(
        [](gpointer frame) -> gboolean {
            auto* f = static_cast<CMainFrame*>(frame);
            // The frame is checked again when the idle runs, so a frame that was replaced or
            // destroyed meanwhile is not closed.
            if (CMainFrame::Instance() == f && f->IsCreated()) f->CloseWithoutPrompt();
            return G_SOURCE_REMOVE;
        },
        &frame_);
}

}  // namespace Lumoba::Frame
