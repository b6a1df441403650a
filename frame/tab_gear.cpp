/*
 * Stores a gear level and an on/off state per tab in the tab's shared data. It sends the matching
 * rate to the tab's web window and keeps the gear button's look in step for the current tab.
 * SetGear is the only writer: the apply and inherit messages, Reapply, ToggleCurrent, the pop-up's
 * operations and the clicks arriving through the frame's gearNotify hook all go through it.
 * Install registers the messages and the hook, and the destructor takes the hook back.
 */
#include "frame/tab_gear.h"

#include <glib.h>

#include <exception>

#include "app/gear_library.h"
#include "frame/gear_levels.h"
#include "frame/main_frame.h"
#include "frame/tab_sends.h"
#include "platform/protocol.h"
#include "ui/button.h"
#include "ui/notification.h"

namespace Lumoba::Frame {

namespace P = Protocol;

namespace {

// The pop-up opens this far below the gear button.
constexpr int kPopupGap = 2;

}  // namespace

TabGear::TabGear(CMainFrame& frame, TabGearHooks hooks) : frame_(frame), hooks_(std::move(hooks)) {
    // Either control may be missing from the skin; the uses below check for null.
    button_ = frame_.FindControl("btnGear");
    onOff_ = frame_.FindControl("displayGearBtn");
}

TabGear::~TabGear() {
    if (installed_) frame_.Hooks().gearNotify = nullptr;
}

void TabGear::Install() {
    // A second call would register the messages twice.
    if (installed_) return;
    MessageReceiver& receiver = frame_.Messages();
    messages_.push_back(
        receiver.OnMessage(P::WM_LUMOBA_GEAR_APPLY, [this](WPARAM tab, LPARAM source) -> LRESULT {
            // Apply sends the source tab's gear to the tab's window; inherit stores it quietly
            // without sending.
            CopyGear(static_cast<int>(tab), static_cast<int>(source), true);
            return 0;
        }));
    messages_.push_back(
        receiver.OnMessage(P::WM_LUMOBA_GEAR_INHERIT, [this](WPARAM tab, LPARAM source) -> LRESULT {
            CopyGear(static_cast<int>(tab), static_cast<int>(source), false);
            return 0;
        }));
    frame_.Hooks().gearNotify = [this](UI::Notification& n) { return HandleNotify(n); };
    installed_ = true;
}

std::optional<TabGear::State> TabGear::GetGear(int tabId) const {
    auto data = hooks_.tabData ? hooks_.tabData(tabId) : nullptr;
    // With no hook, or no data for the tab, the result is nullopt, which the callers treat as
    // nothing to do.
    if (!data) return std::nullopt;
    return State{data->gearLevel, data->gearOn};
}

void TabGear::SetGear(int tabId, int level, bool on, bool quiet) {
    auto data = hooks_.tabData ? hooks_.tabData(tabId) : nullptr;
    if (!data) return;
    data->gearLevel = level;
    data->gearOn = on;
    g_debug("tab %d gear level %d on %d%s", tabId, level, on ? 1 : 0, quiet ? " (stored)" : "");
    // Quiet stores the state without touching the web window.
    if (!quiet) {
        // The rate goes to the tab's own window: a tab that is not the current one
        // (1260) must not change the current tab's process.
        const HWND web = hooks_.tabWindow ? hooks_.tabWindow(tabId) : 0;
        const GearLevel gear = GearLevelOf(level);
        // Level 0 or off resets the page. Otherwise the level's whole and tenths parts are packed
        // into the message's LPARAM.
        if (web && (level == 0 || !on)) {
            SendToTab(web, P::WM_LUMOBA_WEB_GEAR, P::kGearReset, 0);
        } else if (web) {
            SendToTab(web, P::WM_LUMOBA_WEB_GEAR, P::kGearSet,
                      App::GearRateLParam(gear.whole, gear.tenths));
        }
    }
    // The button's look follows only the current tab's state.
    if (hooks_.currentTab && tabId == hooks_.currentTab()) {
        if (button_) ApplyGearLook(*button_, level, on);
        // At level 0, the on/off button is enabled only while on is true.
        if (level == 0 && onOff_) onOff_->SetEnabled(on);
    }
}

void TabGear::CopyGear(int tabId, int sourceId, bool apply) {
    const auto source = GetGear(sourceId);
    // Copying a tab onto itself, or from a tab with no data, does nothing.
    if (!source || tabId == sourceId) return;
    SetGear(tabId, source->level, source->on, !apply);
}

void TabGear::Reapply(int tabId) {
    const auto state = GetGear(tabId);
    // Only an active gear is sent again; level 0 or off is not sent to the fresh window.
    if (!state || state->level == 0 || !state->on) return;
    g_debug("tab %d: its new window takes the gear again", tabId);
    SetGear(tabId, state->level, state->on, false);
}

void TabGear::ToggleCurrent() {
    if (!hooks_.currentTab) return;
    const int current = hooks_.currentTab();
    // Flips on while keeping the level, and sends the new state.
    if (const auto state = GetGear(current)) SetGear(current, state->level, !state->on, false);
}

Dialog::GearOperations TabGear::Operations() {
    Dialog::GearOperations ops;
    ops.get = [this](int tabId) { return GetGear(tabId); };
    ops.set = [this](int tabId, int level, bool on, bool quiet) {
        SetGear(tabId, level, on, quiet);
    };
    ops.showButtonSelected = [this](bool selected) {
        auto* button = dynamic_cast<UI::Button*>(button_);
        if (!button || !hooks_.currentTab) return;
        const auto state = GetGear(hooks_.currentTab());
        const int level = state ? state->level : 0;
        // Without data the button shows level 0, on.
        const bool on = state ? state->on : true;
        ApplyGearLook(*button, level, on);
        // Selected: the pressed row stays shown while the pop-up is open.
        if (selected) {
            const std::string suffix = GearLevelOf(level).imageSuffix;
            button->SetNormalImage("file='MAIN_BTN_GEAR_" + suffix + ".png' source='" +
                                   (on ? "0,28,95,56" : "0,84,95,112") + "'");
        }
    };
    return ops;
}

Dialog::CPopGear* TabGear::OpenPopup() {
    if (!button_ || !hooks_.currentTab) return nullptr;
    const int current = hooks_.currentTab();
    // The tab the pop-up is for travels in the button's tag.
    button_->SetTag(static_cast<std::uintptr_t>(current));
    // Example: a window at (100, 20) and a button with left 300 and bottom 40 open the pop-up at
    // (400, 62).
    const UI::Rect b = button_->GetPos();
    const UI::Rect w = frame_.GetWindowRect();
    try {
        return Dialog::CPopGear::Open(frame_.GetGtkWindow(),
                                      {w.left + b.left, w.top + b.bottom + kPopupGap}, current,
                                      Operations());
    } catch (const std::exception& e) {
        g_warning("gear pop-up: %s", e.what());
        return nullptr;
    }
}

bool TabGear::HandleNotify(UI::Notification& n) {
    // Returns true only for a click on one of the two gear controls, so all other notifications
    // pass on.
    if (n.type != UI::NotifyType::kClick || !n.sender) return false;
    if (n.sender == button_) {
        OpenPopup();
        return true;
    }
    if (n.sender == onOff_) {
        ToggleCurrent();
        return true;
    }
    return false;
}

}  // namespace Lumoba::Frame
