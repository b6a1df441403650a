#include "dialogs/c_fullscreen_prompt.h"

#include <gdk/gdkkeysyms.h>

#include <memory>

#include "dialogs/dialog_hooks.h"

namespace Lumoba::Dialog {

CFullscreenPrompt& CFullscreenPrompt::Instance(GtkWindow* owner) {
    static CFullscreenPrompt* instance = nullptr;
    if (!instance) {
        auto owned = std::make_unique<CFullscreenPrompt>();
        owned->Create(owner ? owner : MainFrameWindow(), "FullScreenWindow", UI::WindowKind::Popup);
        instance = owned.release();
    }
    return *instance;
}

void CFullscreenPrompt::InitWindow() { ok_ = &RequireControl("okBtn"); }

void CFullscreenPrompt::ShowPrompt() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle screen{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_geometry(monitor, &screen);
    const UI::Size size = GetInitialSize();
    MoveWindow(screen.x + (screen.width - size.cx) / 2, 35, size.cx, size.cy);
    gtk_window_set_keep_above(GetGtkWindow(), TRUE);
    ShowWindow(true);
    // The time runs from now as well: a hint that never gets the focus never
    // loses it either.
    SetTimer(ok_, kHideTimer, kHideAfterMs);
}

void CFullscreenPrompt::OnKillFocus() {
    if (IsWindowVisible()) SetTimer(ok_, kHideTimer, kHideAfterMs);
}

void CFullscreenPrompt::Notify(UI::Notification& n) {
    if (n.type == UI::NotifyType::kTimer && n.sender == ok_ && n.wParam == kHideTimer) {
        KillTimer(ok_, kHideTimer);
        // While the player is at the hint it stays; losing the focus starts the
        // time again.
        if (!gtk_window_is_active(GetGtkWindow())) ShowWindow(false);
    } else if (n.type == UI::NotifyType::kClick && n.sender == ok_) {
        LeaveFullScreen();
    }
}

bool CFullscreenPrompt::PreTranslateKey(GdkEventKey* ev) {
    if (ev->keyval != GDK_KEY_Escape && ev->keyval != GDK_KEY_F11) return false;
    LeaveFullScreen();
    return true;
}

void CFullscreenPrompt::LeaveFullScreen() {
    ShowWindow(false);
    if (Hooks().leaveFullScreen) Hooks().leaveFullScreen();
}

}  // namespace Lumoba::Dialog
