#pragma once
// CUpdateVersionDlg: the updater's window ("lumoba_update.xml" in the skin folder
// beside the updater) with the status text, the download's progress bar and a
// cancel button. It owns the check thread (started by StartCheck) and the
// installation thread the check starts. The threads reach it only through its
// UpdaterWindowLink, which checks under the process-wide dialog lock that the
// window still exists; UI work they ask for is carried out on the GTK thread.
//
// When the window ends (cancel, or a thread closed it) it starts LumobaBox from
// the updater's folder, unless an installation was started, and ends the main loop.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/window_types.h"
#include "ui/window_impl_base.h"
#include "updater/update_flow.h"

namespace Lumoba::Updater {

class CUpdateVersionDlg : public UI::WindowImplBase {
  public:
    // `folder`: the updater's folder, ending in '/'.
    explicit CUpdateVersionDlg(std::string folder);
    ~CUpdateVersionDlg() override;

    std::string GetWindowClassName() const override { return "Update"; }
    std::filesystem::path GetSkinFolder() const override;
    std::string GetSkinFile() const override { return "lumoba_update.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    void OnFinalMessage() override;

    // Starts the check thread; `check` makes the call (CheckForUpdate by default).
    void StartCheck(std::function<CheckResult()> check = {});
    // Waits for the threads (after the main loop ended).
    void JoinThreads();

    // The one dialog of the process, or nullptr once it is gone (for tests).
    static CUpdateVersionDlg* Current();
    // Runs when the window ends, instead of starting LumobaBox (tests).
    void SetRestartAction(std::function<void()> action) { restart_ = std::move(action); }
    // Installation dependencies (tests replace the tool start).
    void SetInstallDeps(InstallDeps deps) { installDeps_ = std::move(deps); }

    const std::string& Folder() const { return folder_; }
    // The window that takes the progress message (and WM_CLOSE) from the threads.
    Platform::HWND ProgressWindow() const { return hwnd_; }
    void ShowStatus(const std::string& text);
    // The progress message: received × maximum ÷ total, when not negative.
    void ShowProgress(std::int64_t received, std::int64_t total);

  private:
    class Link;
    void StartInstallation(const VersionOffer& offer);

    std::string folder_;
    Platform::HWND hwnd_ = 0;
    std::unique_ptr<Link> link_;
    std::thread checkThread_;
    std::thread installThread_;
    std::function<void()> restart_;
    InstallDeps installDeps_;
};

// Starts `name` from `folder` (no arguments, detached); false when it could not.
bool StartProgramFrom(const std::string& folder, std::string_view name);

}  // namespace Lumoba::Updater
