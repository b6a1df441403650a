/*
 * Runs the updater's window and the worker threads behind it, which reach the window only through
 * a link object. A recursive process-wide lock guards one pointer to the live dialog: InitWindow
 * sets it, OnFinalMessage and the destructor clear it, and every link call checks it first. Status
 * text is forwarded to the GLib main context. Progress and close requests go to a private message
 * window whose handler updates the widgets.
 */
#include "updater/c_update_version_dlg.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/installed_version.h"
#include "ui/control.h"
#include "ui/progress.h"
#include "updater/update_texts.h"

namespace Lumoba::Updater {

namespace {

// The one dialog of the process and the lock that guards it against the threads.
std::recursive_mutex g_dialogMutex;
// Set by InitWindow and cleared by OnFinalMessage and the destructor; it is read and written only
// under g_dialogMutex.
CUpdateVersionDlg* g_dialog = nullptr;

}  // namespace

class CUpdateVersionDlg::Link : public UpdaterWindowLink {
  public:
    // The action runs under the lock, so OnFinalMessage cannot clear the dialog until the action
    // returns. When no dialog is registered this returns false without calling the action.
    bool WhileOpen(const std::function<void(const std::string& folder)>& action) override {
        std::lock_guard lock(g_dialogMutex);
        if (!g_dialog) return false;
        action(g_dialog->folder_);
        return true;
    }
    void SetStatus(const std::string& text) override {
        std::lock_guard lock(g_dialogMutex);
        if (!g_dialog) return;
        std::fprintf(stderr, "LumobaUpdate: %s\n", text.c_str());
        // Widgets belong to the GTK thread: the text is shown from there, if the
        // window is still there then.
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                // The lock is recursive because GLib may run this callback immediately on the
                // calling thread, which still holds the lock. The destroy callback frees the heap
                // copy of the text in either case.
                std::lock_guard lock(g_dialogMutex);
                if (g_dialog) g_dialog->ShowStatus(*static_cast<std::string*>(data));
                return G_SOURCE_REMOVE;
            },
            new std::string(text), [](gpointer data) { delete static_cast<std::string*>(data); });
    }
    // Both counts travel as the message's parameters and are cast back to signed values in the
    // handler that InitWindow sets up.
    void Progress(std::uint64_t received, std::uint64_t total) override {
        Platform::HWND hwnd = 0;
        {
            std::lock_guard lock(g_dialogMutex);
            if (!g_dialog) return;
            hwnd = g_dialog->hwnd_;
        }
        Platform::SendMessage(hwnd, Protocol::WM_LUMOBA_UPDATE_PROGRESS,
                              static_cast<Platform::WPARAM>(received),
                              static_cast<Platform::LPARAM>(total));
    }
    // The close is posted, so the window closes from its own message handler.
    void Close() override {
        std::lock_guard lock(g_dialogMutex);
        if (g_dialog) Platform::PostMessage(g_dialog->hwnd_, Platform::WM_CLOSE, 0, 0);
    }
};

CUpdateVersionDlg::CUpdateVersionDlg(std::string folder)
    : folder_(std::move(folder)), link_(std::make_unique<Link>()) {
    // For example, "/opt/u" becomes "/opt/u/", and an empty folder becomes "/".
    if (folder_.empty() || folder_.back() != '/') folder_ += '/';
}

// Unregisters first so that link calls from running threads become no-ops, then joins the threads
// before the window and the members they use go away.
CUpdateVersionDlg::~CUpdateVersionDlg() {
    {
        std::lock_guard lock(g_dialogMutex);
        if (g_dialog == this) g_dialog = nullptr;
    }
    JoinThreads();
    if (IsCreated()) DestroyNow();
}

CUpdateVersionDlg* CUpdateVersionDlg::Current() {
    std::lock_guard lock(g_dialogMutex);
    return g_dialog;
}

std::filesystem::path CUpdateVersionDlg::GetSkinFolder() const {
    return std::filesystem::path(folder_) / "skin";
}

void CUpdateVersionDlg::InitWindow() {
    RequireControl<UI::Progress>("progress");
    RequireControl("statusText").SetText(kStatusChecking);
    RequireControl("btnCancel");
    hwnd_ = Platform::CreateMessageWindow([this](Platform::HWND, Platform::UINT msg,
                                                 Platform::WPARAM wParam,
                                                 Platform::LPARAM lParam) -> Platform::LRESULT {
        if (msg == Protocol::WM_LUMOBA_UPDATE_PROGRESS) {
            ShowProgress(static_cast<std::int64_t>(wParam), static_cast<std::int64_t>(lParam));
            return 1;
        }
        if (msg == Platform::WM_CLOSE) {
            if (IsCreated()) Close();
            return 0;
        }
        return 0;
    });
    // Registered only after hwnd_ is set, so a link call that finds the dialog never sends to a
    // zero handle.
    std::lock_guard lock(g_dialogMutex);
    g_dialog = this;
}

void CUpdateVersionDlg::Notify(UI::Notification& n) {
    if (n.type == UI::NotifyType::kClick && n.sender && n.sender->GetName() == "btnCancel") Close();
}

void CUpdateVersionDlg::ShowStatus(const std::string& text) {
    if (auto* status = FindControl("statusText")) status->SetText(text);
}

void CUpdateVersionDlg::ShowProgress(std::int64_t received, std::int64_t total) {
    auto* progress = FindControl<UI::Progress>("progress");
    // A nonpositive total would divide by zero below. Received is clamped to total, so with a
    // maximum of 100, 50 of 200 bytes shows 25 and 300 of 200 shows 100.
    if (!progress || total <= 0 || received < 0) return;
    // 64-bit arithmetic: packages of many megabytes must not overflow the product.
    const std::int64_t value = std::min<std::int64_t>(received, total) * progress->GetMax() / total;
    if (value >= 0) progress->SetValue(static_cast<int>(value));
}

void CUpdateVersionDlg::OnFinalMessage() {
    {
        // Taking the lock waits for a thread that is starting Unfurl right now, so
        // the flag below is final.
        std::lock_guard lock(g_dialogMutex);
        if (g_dialog == this) g_dialog = nullptr;
    }
    if (hwnd_) Platform::DestroyMessageWindow(hwnd_);
    hwnd_ = 0;
    // A restart action from SetRestartAction replaces the program start, and neither runs once an
    // installation has begun.
    if (!InstallationStarted()) {
        if (restart_) {
            restart_();
        } else if (!StartProgramFrom(folder_, kMainProgramName)) {
            std::fprintf(stderr, "update: %s could not be started from %s\n",
                         std::string(kMainProgramName).c_str(), folder_.c_str());
        }
    }
    g_debug("CUpdateVersionDlg::~CUpdateVersionDlg()");
    // Quits only a running main loop, after which the caller can join the threads.
    if (gtk_main_level() > 0) gtk_main_quit();
}

void CUpdateVersionDlg::StartCheck(std::function<CheckResult()> check) {
    // The default reads the installed version on the check thread, at the moment the check runs.
    if (!check) check = [] { return CheckForUpdate(Utils::ReadInstalledVersion()); };
    // Call this at most once: assigning to a still-joinable std::thread terminates the program,
    // and the same holds for installThread_ in StartInstallation.
    checkThread_ = std::thread([this, check = std::move(check)] {
        RunVersionCheck(*link_, check,
                        [this](const VersionOffer& offer) { StartInstallation(offer); });
    });
}

void CUpdateVersionDlg::StartInstallation(const VersionOffer& offer) {
    // Runs on the check thread, which JoinThreads joins before the installation thread.
    installThread_ = std::thread([this, offer] { RunInstallation(*link_, offer, installDeps_); });
}

void CUpdateVersionDlg::JoinThreads() {
    if (checkThread_.joinable()) checkThread_.join();
    if (installThread_.joinable()) installThread_.join();
}

// Runs the program by its full path, with folder as the working directory and stdin from
// /dev/null. GLib's error is logged and then freed.
bool StartProgramFrom(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    gchar* argv[] = {path.data(), nullptr};
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts it through a short-lived
    // intermediate process, so it is never our child and outlives us.
    const bool started = g_spawn_async(folder.c_str(), argv, nullptr, G_SPAWN_STDIN_FROM_DEV_NULL,
                                       nullptr, nullptr, nullptr, &error);
    if (!started) {
        std::fprintf(stderr, "cannot start %s: %s\n", path.c_str(),
                     error ? error->message : "unknown error");
        if (error) g_error_free(error);
    }
    return started;
}

}  // namespace Lumoba::Updater
