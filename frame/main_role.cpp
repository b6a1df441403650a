#include "frame/main_role.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/browser_command_line.h"
#include "app/browser_control_settings.h"
#include "app/browser_process_launcher.h"
#include "app/c_fun_c.h"
#include "app/core_instance.h"
#include "app/running_main_window.h"
#include "app/sync_shared_memory.h"
#include "dialogs/my_message_box.h"
#include "frame/account_folder.h"
#include "frame/bridge_requests.h"
#include "frame/core_main_frame.h"
#include "frame/crash_notice.h"
#include "frame/download_bar.h"
#include "frame/internal_address.h"
#include "frame/main_frame.h"
#include "frame/message_receiver.h"
#include "frame/remember_bar.h"
#include "frame/sign_in_dialogs.h"
#include "frame/sign_in_session.h"
#include "frame/spare_browser.h"
#include "frame/tab_gear.h"
#include "frame/tab_sender_rule.h"
#include "frame/tool_box.h"
#include "frame/update_notice.h"
#include "platform/message_bus.h"
#include "platform/paths.h"
#include "platform/protocol.h"
#include "service/service_endpoints.h"
#include "stores/installed_version.h"
#include "ui/callback_guard.h"

namespace Lumoba::Frame {

namespace {

using namespace Platform;

// The main window and its tab manager: every tab is a browser process whose page
// is placed in the page area.
class HomeFrame {
  public:
    HomeFrame(const std::string& startUrl, const App::CFunC& folders)
        : startUrl_(startUrl), folders_(folders) {
        // A "lumoba:" start address names one of the program's own pages: the home
        // tab starts as usual and the address is opened once it is there.
        if (ClassifyAddress(startUrl_).kind != InternalAddress::Kind::Ordinary) {
            internalStart_ = startUrl_;
            startUrl_.clear();
        }
        MainFrameHooks hooks;
        hooks.onFinal = [] { gtk_main_quit(); };
        frame_ = std::make_unique<CMainFrame>(std::move(hooks));
    }

    // Throws UI::LayoutError when the skin is broken.
    void Show() {
        frame_->Create(nullptr, "LumobaBox");
        spare_ = std::make_unique<SpareBrowser>([this](const std::string& url, int tabId) {
            return App::StartBrowserProcess(url, tabId, frame_->GetHwnd());
        });
        tabs_ = std::make_unique<Core_MainFrame>(
            *frame_, frame_->RequireControl("main"),
            [this](const std::string& url, int tabId, HWND frame) {
                if (tabId == 0) {
                    // LUMOBA_NO_HOME_TAB: the window alone (start-up measurements).
                    if (g_getenv("LUMOBA_NO_HOME_TAB")) return false;
                    spare_->PrepareSoon(3000);
                    // A document on the command line is shown in the home tab; one
                    // whose address does not fit a tab's command line is refused
                    // and the home page is shown instead.
                    if (!startUrl_.empty() &&
                        !App::ComposeBrowserCommandLine(ExecutablePath().string(), startUrl_, frame,
                                                        ::getpid(), 0)) {
                        g_warning(
                            "the start address (%zu bytes) is refused: it is longer "
                            "than a tab's command line allows; showing the home page",
                            startUrl_.size());
                        startUrl_.clear();
                    }
                    if (!startUrl_.empty()) return App::StartBrowserProcess(startUrl_, 0, frame);
                    return App::StartBrowserProcess(url, tabId, frame);
                }
                // Ordinary tabs take the spare process when one is ready.
                const bool started = (tabId > Protocol::kSpareTabId && spare_->Adopt(tabId, url)) ||
                                     App::StartBrowserProcess(url, tabId, frame);
                spare_->PrepareSoon();
                return started;
            });
        tabs_->Install();
        DownloadBarHooks downloadHooks;
        downloadHooks.isRegistered = [this](int tabId) { return tabs_->IsRegistered(tabId); };
        downloadHooks.tabWindow = [this](int tabId) { return tabs_->TabWindow(tabId); };
        downloadHooks.relayout = [this] {
            tabs_->LayoutPages();
            frame_->RepositionStatusBar();
        };
        downloads_ = std::make_unique<DownloadBar>(*frame_, std::move(downloadHooks));
        downloads_->Install();
        // The spare's window registers like a tab's, but stays hidden until it is
        // given a tab.
        tabs_->SetSpareRegistration([this](HWND web) { spare_->OnRegistered(web); });
        BridgeTabs bridgeTabs;
        bridgeTabs.tabWindow = [this](int tabId) { return tabs_->TabWindow(tabId); };
        bridgeTabs.broadcast = [this](WPARAM code, std::string_view payload) {
            return tabs_->BroadcastToTabs(code, payload);
        };
        bridge_ = InstallBridgeRequests(*frame_, std::move(bridgeTabs));
        accounts_ = std::make_unique<AccountFolder>(
            *frame_, folders_.dataFolder / Accounts::kAccountsFileName);
        accounts_->Install();
        remember_ = std::make_unique<RememberBar>(*frame_, accounts_->Model(), [this] {
            tabs_->LayoutPages();
            frame_->RepositionStatusBar();
        });
        remember_->Install();
        signIn_ = std::make_unique<SignInSession>(
            *frame_, folders_.iconFolder, [this](int tabId) { return tabs_->TabWindow(tabId); });
        signIn_->Install();
        gear_ = std::make_unique<TabGear>(
            *frame_, TabGearHooks{[this](int tabId) { return tabs_->TabData(tabId); },
                                  [this] { return tabs_->CurrentTab(); },
                                  [this](int tabId) { return tabs_->TabWindow(tabId); }});
        gear_->Install();
        tabs_->SetWindowReplaced([this](int tabId) {
            if (gear_) gear_->Reapply(tabId);
        });
        tools_ = std::make_unique<ToolBox>(*frame_);
        tools_->Install();
        signInDialogs_ = InstallSignInDialogs(*frame_);
        // The version check and the About box read the installed version: the first
        // start for this user records the program's own.
        if (!Utils::RecordInstalledVersionIfMissing(LUMOBA_VERSION))
            g_warning("main role: the installed version cannot be recorded");
        updateNotice_ = std::make_unique<UpdateNotice>(*frame_);
        updateNotice_->Install();
        // Later starts of the program hand their "lumoba://" address to this window.
        startAddress_.push_back(frame_->Messages().OnPageCommand(
            Protocol::CD_OPEN_START_ADDRESS, [this](std::uint64_t, std::string_view address) {
                return OpenHandedOverAddress(address);
            }));
        if (!App::RecordMainWindow(frame_->GetHwnd()))
            g_warning("the main window is not recorded: later starts cannot reach it");
        if (g_getenv("LUMOBA_REPORT_FIRST_FRAME"))
            g_signal_connect_after(frame_->GetGtkWindow(), "draw", G_CALLBACK(first_draw_cb),
                                   nullptr);
        frame_->CenterWindow();
        frame_->ShowWindow();
        TellOfRecordedCrashes(frame_->GetGtkWindow(), ProgramCrashFolder());
        if (!internalStart_.empty()) OpenAfterHomeTab(internalStart_);
    }

    ~HomeFrame() {
        if (internalStartSource_) g_source_remove(internalStartSource_);
    }

    // Ends the program as a normal close does (the window's final message saves
    // what it saves), without the exit prompt: nobody is there to answer it.
    void Close() {
        if (frame_->IsCreated()) frame_->Close();
    }

  private:
    // Opens `address` once the home tab is there (at once when it is).
    void OpenAfterHomeTab(const std::string& address) {
        if (tabs_->IsRegistered(kHomeTabId)) {
            tabs_->OpenAddress(address, -1);
            return;
        }
        internalStart_ = address;
        internalStartPolls_ = 0;
        if (!internalStartSource_)
            internalStartSource_ =
                g_timeout_add(kInternalStartPollMs, open_internal_start_cb, this);
    }

    // A "lumoba://" address from a later start of the program: opened as a typed
    // one would be, with the window brought to the front. Anything else is refused.
    LRESULT OpenHandedOverAddress(std::string_view address) {
        const bool plain = address.size() <= kMaxHandedOverAddress &&
                           std::none_of(address.begin(), address.end(),
                                        [](unsigned char c) { return c < 0x20 || c == 0x7F; });
        if (!plain || ClassifyAddress(address).kind == InternalAddress::Kind::Ordinary) {
            g_warning("a start address handed over by a later start is refused");
            return 0;
        }
        Platform::ReplyMessage(1);
        const std::string text(address);
        g_debug("start address handed over: %s", text.c_str());
        OpenAfterHomeTab(text);
        gtk_window_present(frame_->GetGtkWindow());
        return 1;
    }
    static constexpr std::size_t kMaxHandedOverAddress = 2048;

    // The internal pages open through the home tab's process, so a "lumoba:"
    // start address waits for the home tab to register (at most a minute).
    static constexpr guint kInternalStartPollMs = 100;
    static constexpr int kInternalStartPolls = 600;

    static gboolean open_internal_start_cb(gpointer data) {
        auto* self = static_cast<HomeFrame*>(data);
        return UI::GuardCallback("HomeFrame::open_internal_start_cb", G_SOURCE_REMOVE,
                                 [self]() -> gboolean {
                                     if (self->tabs_->IsRegistered(kHomeTabId)) {
                                         self->internalStartSource_ = 0;
                                         self->tabs_->OpenAddress(self->internalStart_, -1);
                                         return G_SOURCE_REMOVE;
                                     }
                                     if (++self->internalStartPolls_ < kInternalStartPolls)
                                         return G_SOURCE_CONTINUE;
                                     g_warning(
                                         "the start address %s is not opened: the home "
                                         "tab did not start",
                                         self->internalStart_.c_str());
                                     self->internalStartSource_ = 0;
                                     return G_SOURCE_REMOVE;
                                 });
    }

    // Prints the monotonic time (microseconds) of the window's first drawn frame.
    static gboolean first_draw_cb(GtkWidget* w, cairo_t*, gpointer) {
        return UI::GuardCallback("HomeFrame::first_draw_cb", FALSE, [&]() -> gboolean {
            std::printf("first-frame %lld\n", static_cast<long long>(g_get_monotonic_time()));
            std::fflush(stdout);
            g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(first_draw_cb),
                                                 nullptr);
            return FALSE;
        });
    }

    std::string startUrl_;
    std::string internalStart_;  // a "lumoba:" start address, opened after the home tab
    guint internalStartSource_ = 0;
    int internalStartPolls_ = 0;
    const App::CFunC& folders_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<SpareBrowser> spare_;
    std::unique_ptr<Core_MainFrame> tabs_;     // goes before the frame
    std::unique_ptr<DownloadBar> downloads_;   // goes before the tabs
    InstalledBridgeRequests bridge_;           // goes before the tabs
    std::unique_ptr<AccountFolder> accounts_;  // goes before the tabs
    std::unique_ptr<RememberBar> remember_;    // goes before the accounts
    std::unique_ptr<SignInSession> signIn_;    // goes before the tabs
    std::unique_ptr<TabGear> gear_;            // goes before the sign-in session
    std::unique_ptr<ToolBox> tools_;           // goes before the frame (its pop-up)
    InstalledSignInDialogs signInDialogs_;     // goes before the frame
    // The update notice's hooks go before the frame.
    std::unique_ptr<UpdateNotice> updateNotice_;
    MessageRegistrations startAddress_;        // goes first
};

gboolean OnTerminate_cb(gpointer frame) {
    UI::GuardCallback("OnTerminate_cb", [frame] { static_cast<HomeFrame*>(frame)->Close(); });
    return G_SOURCE_REMOVE;
}

int RunMain(App::Core_Instance& instance) {
    g_setenv("GDK_BACKEND", "x11", TRUE);  // pages are embedded with XEmbed
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "LumobaBox: cannot open the display\n");
        return 1;
    }
    AttachThreadToMainContext();
    // The page engine's per-program switches, written once per start as the
    // main window is made.
    App::ApplyRegistrySwitches();
    // The record of page synchronisation, cleared before any tab can mirror input.
    App::CreateSyncSharedMemory();
    HomeFrame frame(instance.startUrl, *instance.folders);
    // SIGTERM and SIGINT close the window as the user would, so it saves what it saves.
    g_unix_signal_add(SIGTERM, OnTerminate_cb, &frame);
    g_unix_signal_add(SIGINT, OnTerminate_cb, &frame);
    try {
        frame.Show();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "LumobaBox: %s\n", e.what());
        return 1;
    }
    gtk_main();
    return 0;
}

// A refused second main process tells the user with the program's message box.
void ShowAlreadyRunning(const std::string& text) {
    g_setenv("GDK_BACKEND", "x11", TRUE);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "LumobaBox: %s\n", text.c_str());
        return;
    }
    try {
        int result = 0;
        Dialog::MyMessageBox box(nullptr, 0, text, &result, 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "LumobaBox: %s (%s)\n", text.c_str(), e.what());
    }
}

}  // namespace

void RegisterMainRole() {
    App::Core_Instance::SetRoleRunner(App::RoleMain, RunMain);
    App::Core_Instance::SetAlreadyRunningNotice(ShowAlreadyRunning);
}

}  // namespace Lumoba::Frame
