#pragma once
// TabStrips: the two tab strips of the main window ("leftTab" and "rightTab"),
// their CMyTab buttons, which tab is current in each and which strip has the
// focus, split screen, locks, dragging a button within a strip and between the
// strips, wheel switching and the buttons' right-click menu.
//
// The last item of each strip is its "+" button; tab buttons come before it. A
// button only reports what the pointer does; what that means for the tab (select,
// hide, close) is asked of the tab manager through TabStripEvents.
//
//   TabStrips strips(window, table, events);
//   CMyTab* tab = strips.AddOrdinaryButton(false);  // a new id at the end of the left strip
//   strips.SetCurrent(*tab);
#include <functional>
#include <vector>

#include "dialogs/c_pop_tab_menu.h"
#include "frame/c_my_tab.h"
#include "ui/rect.h"

namespace Lumoba::UI {
class Container;
class Control;
class WindowImplBase;
}  // namespace Lumoba::UI

namespace Lumoba::Frame {

class TabTable;

// What the strips ask of the tab manager.
struct TabStripEvents {
    std::function<void(int id)> select;       // show the tab as current
    std::function<void(int id)> hide;         // a current tab leaves its strip
    std::function<bool(int id)> close;        // false when the tab refuses
    std::function<void(int id)> closeOthers;  // every other tab of its strip
    std::function<void(int id)> openSmall;    // a second tab for the tab's address
};

class TabStrips {
  public:
    // The strips are the window's "leftTab" and "rightTab" (UI::LayoutError when
    // missing); `table` says which tabs are registered and their windows.
    TabStrips(UI::WindowImplBase& window, const TabTable& table, TabStripEvents events);
    TabStrips(const TabStrips&) = delete;
    TabStrips& operator=(const TabStrips&) = delete;

    // ---- buttons ---------------------------------------------------------------------
    // The home button at the front of the left strip, unless it is there.
    void AddHomeButton();
    // A button with the next ordinary id (ids are never reused) at the end of a strip.
    CMyTab* AddOrdinaryButton(bool right);
    // An internal page's button (ids 2..4) in the left strip; false when it exists.
    bool AddInternalButton(int id);
    // The zone button at position 1 of the left strip, unless it is there.
    void AddZoneButton();
    // The zone button, when it is at its place in the left strip.
    CMyTab* ZoneButton() const;
    // The right strip's own "+", unless the strip has it.
    void AddRightAppendButton();
    // Takes the button out of its strip; its strip has no current tab then, and an
    // empty right strip gives the focus to the left one.
    void RemoveButton(CMyTab& tab);
    // Every button of the right strip moves to the end of the left strip.
    void MoveRightButtonsToLeft();

    // The button with this tag (items before the append button), or nullptr.
    CMyTab* FindButton(int id) const;
    CMyTab* FindButtonIn(UI::Container* strip, int id) const;
    // The button that holds `control`, when it is in one of the strips.
    CMyTab* ButtonOf(UI::Control* control) const;
    UI::Container* StripOf(const CMyTab* tab) const;
    // Tab ids of a strip, in order.
    std::vector<int> StripIds(bool right) const;
    int PeekNextOrdinaryId() const { return nextOrdinaryId_; }

    // ---- selection -------------------------------------------------------------------
    int CurrentTab() const { return leftFocused_ ? leftCurrent_ : rightCurrent_; }
    int CurrentOf(bool right) const { return right ? rightCurrent_ : leftCurrent_; }
    int LeftCurrent() const { return leftCurrent_; }
    int RightCurrent() const { return rightCurrent_; }
    bool IsLeftFocused() const { return leftFocused_; }
    // The current tab's button in the focused strip, or nullptr.
    CMyTab* CurrentButton() const;
    // Makes the tab current in its strip and its strip focused.
    void SetCurrent(CMyTab& tab);
    // The right strip has no current tab any more; the left one has the focus.
    void LeaveRightStrip();
    // Neither strip has a current tab.
    void ForgetCurrent() { leftCurrent_ = rightCurrent_ = -1; }
    // The page of tab `id` is on screen: current on the left, or on the right in
    // split screen.
    bool IsShown(int id) const {
        return id == leftCurrent_ || (splitScreen_ && id == rightCurrent_);
    }
    // The registered neighbour that takes over when a current tab closes: the one
    // before it, else the one after it; -1 when there is none.
    int HeirOf(const CMyTab& tab) const;
    // Wheel over a strip: direction 1 next tab, otherwise previous.
    void WheelSwitch(int direction, UI::Point pt);

    bool IsSplitScreen() const { return splitScreen_; }
    void SetSplitScreen(bool on) { splitScreen_ = on; }

    // ---- locks and menu --------------------------------------------------------------
    void ToggleTabLock(int id);
    void SetStripLocked(int id, bool locked);
    // Right-click menu of a button.
    Dialog::TabMenuActions MenuActions();

  private:
    CMyTab* MakeButton(int id, bool internalPage, bool right);
    void ShowTabMenu(CMyTab& tab, UI::Point pt);
    void OnDragged(CMyTab& tab, int dx);
    void MoveToStrip(CMyTab& tab, bool right);

    UI::WindowImplBase& window_;
    const TabTable& table_;
    TabStripEvents events_;
    CMyTabEvents buttonEvents_;  // shared by every button
    UI::Container* leftTab_ = nullptr;
    UI::Container* rightTab_ = nullptr;
    bool leftFocused_ = true;
    int leftCurrent_ = -1;
    int rightCurrent_ = -1;
    bool splitScreen_ = false;
    int nextOrdinaryId_ = kFirstId;
    static constexpr int kFirstId = 6;
};

}  // namespace Lumoba::Frame
