/*
 * Runs the tool button and its pop-up. Install subscribes to the button's select changes; a tick
 * opens the pop-up under the button, an untick closes it, and the pop-up's end unticks the button
 * again. When the pop-up ends, the time and whether the pointer was over the button are kept, so
 * the press that ended it is not read as a new tick. Pinning goes to the shortcut pins built from
 * the frame's strip controls.
 */
#include "frame/tool_box.h"

#include <gtk/gtk.h>

#include <exception>

#include "dialogs/c_pop_tool_bar.h"
#include "dialogs/tool_table.h"
#include "frame/main_frame.h"
#include "ui/container.h"
#include "ui/option.h"

namespace Lumoba::Frame {

namespace {

constexpr const char* kToolButton = "optionTool";

// A press on the tool button while the pop-up is open takes the focus from the
// pop-up, which ends before the button's click arrives; a tick this soon after
// an end with the pointer on the button belongs to that press and closes rather
// than reopens.
constexpr gint64 kSameClickMicroseconds = 400 * 1000;

bool PointerInside(const UI::Rect& screenRect) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    int x = 0, y = 0;
    // Screen coordinates of the default seat's pointer; the result is false when there is no
    // display, seat or pointer.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return screenRect.Contains({x, y});
}

ShortcutPins::Controls StripControls(CMainFrame& frame) {
    ShortcutPins::Controls c;
    c.strip = frame.FindControl<UI::Container>("layoutShortIcon");
    c.ownRow = frame.FindControl("shortCuts");
    c.area = frame.FindControl("layoutShortCut");
    if (!c.strip)
        g_warning("tool box: the layout has no \"layoutShortIcon\"; tools are not pinned");
    return c;
}

}  // namespace

ToolBox::ToolBox(CMainFrame& frame) : frame_(frame), pins_(StripControls(frame)) {}

ToolBox::~ToolBox() {
    if (subscription_) frame_.RemoveNotify(subscription_);
    // The pop-up's operations point here.
    if (popup_) popup_->DestroyNow();
}

void ToolBox::Install() {
    // A second Install does nothing, so the handler is never subscribed twice.
    if (subscription_) return;
    subscription_ = frame_.OnNotify(UI::NotifyType::kSelectChanged, kToolButton,
                                    [this](UI::Notification& n) { OnToolButton(n.wParam != 0); });
}

void ToolBox::OnToolButton(bool ticked) {
    if (!ticked) {
        if (popup_) popup_->Close();
        return;
    }
    if (popup_) return;
    // An end 0.25 s ago with the pointer on the button is under the 0.4 s limit, so the tick is
    // undone instead of reopening.
    if (endedOnButton_ && g_get_monotonic_time() - endedAt_ < kSameClickMicroseconds) {
        UntickButton();
        return;
    }
    // A pop-up that cannot open leaves the button unticked.
    if (!OpenPopup()) UntickButton();
}

Dialog::CPopToolBar* ToolBox::OpenPopup() {
    if (popup_) return popup_;
    const auto onScreen = ButtonOnScreen();
    // No tool button in the layout gives no pop-up.
    if (!onScreen) return nullptr;
    Dialog::ToolBarOperations ops;
    ops.pinnedMask = [this] { return pins_.Mask(); };
    ops.setPinned = [this](int index, bool pinned) { pins_.SetPinned(index, pinned); };
    ops.run = [this](int index) {
        // Indexes outside the tool table are ignored.
        if (index >= 0 && index < Dialog::kToolCount)
            frame_.RunToolbarShortcut(Dialog::kTools[static_cast<std::size_t>(index)].name);
    };
    ops.ended = [this] { PopupEnded(); };
    try {
        popup_ = Dialog::CPopToolBar::Open(frame_.GetGtkWindow(), *onScreen, std::move(ops));
    } catch (const std::exception& e) {
        g_warning("tool pop-up: %s", e.what());
        popup_ = nullptr;
    }
    return popup_;
}

std::optional<UI::Rect> ToolBox::ButtonOnScreen() const {
    auto* button = frame_.FindControl(kToolButton);
    if (!button) return std::nullopt;
    const UI::Rect b = button->GetPos();
    const UI::Rect w = frame_.GetWindowRect();
    // Window-relative to screen: a window at (100, 50) and a button at (10, 5, 40, 25) give (110,
    // 55, 140, 75).
    return UI::Rect{w.left + b.left, w.top + b.top, w.left + b.right, w.top + b.bottom};
}

void ToolBox::PopupEnded() {
    // Cleared first, so the untick below and any later tick see no pop-up.
    popup_ = nullptr;
    endedAt_ = g_get_monotonic_time();
    const auto button = ButtonOnScreen();
    endedOnButton_ = button && PointerInside(*button);
    UntickButton();
}

void ToolBox::UntickButton() {
    if (auto* option = frame_.FindControl<UI::Option>(kToolButton)) option->Selected(false, false);
}

}  // namespace Lumoba::Frame
