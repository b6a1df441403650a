#pragma once
// The menu under the avatar of the title bar (layout "pop_avatar.xml"). Page 0
// of "switch" offers "登录" (signed out), page 1 "注销" (signed in); below them
// the settings, the update check and the version line (which opens About). A
// choice posts the main window's message for it and closes the menu; losing the
// focus closes it too. One is made per click; it deletes itself when it closes.
#include <string>

#include "platform/window_types.h"
#include "ui/rect.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CPopAvatar : public UI::WindowImplBase {
  public:
    // Opens the menu with its top left corner at `screenPt`. Throws LayoutError.
    static CPopAvatar* Open(GtkWindow* ownerWindow, Platform::HWND ownerHwnd, UI::Point screenPt,
                            bool signedIn);

    std::string GetWindowClassName() const override { return "SmallMessageInvite"; }
    std::string GetSkinFile() const override { return "pop_avatar.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    void OnKillFocus() override;
    void OnFinalMessage() override { delete this; }

    // The installed version from the registry value "Version" (at most 29
    // bytes, cut at a character boundary), empty without one.
    static std::string InstalledVersion();
    // The text of the "version" entry for a version.
    static std::string VersionText(const std::string& version);

  private:
    CPopAvatar(Platform::HWND ownerHwnd, UI::Point pt, bool signedIn);
    void Finish();

    Platform::HWND ownerHwnd_;
    UI::Point pt_;
    bool signedIn_;
    bool closing_ = false;
};

}  // namespace Lumoba::Dialog
