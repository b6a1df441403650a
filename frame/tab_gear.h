#pragma once
// TabGear: the main window's speed-gear bookkeeping per tab. The level (0 off,
// 1..5) and the on flag live in the tab's record (gearLevel, gearOn). Setting
// them sends the level's rate, or a reset, to the tab's web window (0x4DA) and,
// for the current tab, gives the gear button the level's look. It owns the gear
// button (opens the gear pop-up), the on/off control "displayGearBtn" (toggles
// the current tab's gear at its level) and messages 1260/1261 (a tab takes the
// gear state of another: applied, or only stored because that tab's process
// runs at it already).
//
//   TabGear gear(frame, {tabData, currentTab, tabWindow});
//   gear.Install();
#include <functional>
#include <memory>
#include <optional>

#include "dialogs/c_pop_gear.h"
#include "frame/message_receiver.h"
#include "frame/tab_entry.h"
#include "platform/window_types.h"

namespace Lumoba::UI {
class Control;
struct Notification;
}  // namespace Lumoba::UI

namespace Lumoba::Frame {

class CMainFrame;

struct TabGearHooks {
    std::function<std::shared_ptr<CTabData>(int tabId)> tabData;
    std::function<int()> currentTab;
    std::function<Platform::HWND(int tabId)> tabWindow;
};

class TabGear {
  public:
    TabGear(CMainFrame& frame, TabGearHooks hooks);
    ~TabGear();
    TabGear(const TabGear&) = delete;
    TabGear& operator=(const TabGear&) = delete;

    // Registers 1260/1261 and takes the gear buttons' clicks. Throws
    // MessageRegistrationError when a message is owned already.
    void Install();

    using State = Dialog::GearOperations::State;
    std::optional<State> GetGear(int tabId) const;
    // Stores level and on flag; unless `quiet`, sends the rate (level 1..5 and
    // on) or a reset (level 0 or off) to the tab's web window. The current tab's
    // gear button shows the new look; at level 0 the on/off control is enabled
    // with the on flag.
    void SetGear(int tabId, int level, bool on, bool quiet);
    // The tab's page runs in a new process, at real pace: its gear, when on at a
    // level, is sent to its window again.
    void Reapply(int tabId);
    // "displayGearBtn": the current tab's gear on or off at its level.
    void ToggleCurrent();
    // "btnGear": the pop-up for the current tab under the gear button.
    Dialog::CPopGear* OpenPopup();
    Dialog::GearOperations Operations();

  private:
    bool HandleNotify(UI::Notification& n);
    void CopyGear(int tabId, int sourceId, bool apply);

    CMainFrame& frame_;
    TabGearHooks hooks_;
    UI::Control* button_ = nullptr;
    UI::Control* onOff_ = nullptr;
    MessageRegistrations messages_;
    bool installed_ = false;
};

}  // namespace Lumoba::Frame
