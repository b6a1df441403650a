#pragma once
// The hint at the top of the screen while the main window is full screen
// (layout "dlg_fullscreen_prompt.xml"), with a button that leaves full screen.
// It hides itself three seconds after it is shown or loses the focus, unless it
// has the focus then. One instance per process, created on first use.
#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CFullscreenPrompt : public UI::WindowImplBase {
  public:
    // The instance (created, hidden, on first use; throws LayoutError).
    static CFullscreenPrompt& Instance(GtkWindow* owner = nullptr);

    std::string GetWindowClassName() const override { return "SmallMessageInvite"; }
    std::string GetSkinFile() const override { return "dlg_fullscreen_prompt.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    void OnKillFocus() override;
    // Esc and F11, which the hint names, leave full screen while it has the focus.
    bool PreTranslateKey(GdkEventKey* ev) override;

    // Shows it centred horizontally on the primary screen at y 35.
    void ShowPrompt();
    void HidePrompt() { ShowWindow(false); }

  private:
    void LeaveFullScreen();
    static constexpr std::uint64_t kHideTimer = 0;
    static constexpr unsigned kHideAfterMs = 3000;
    UI::Control* ok_ = nullptr;
};

}  // namespace Lumoba::Dialog
