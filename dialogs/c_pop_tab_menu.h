#pragma once
// The context menu of a tab button (layout "pop_tab.xml"). One is made per right
// click; it deletes itself when it closes. Entries of internal pages are removed
// (tab ids below 5 lose "openSmall", below 2 also "closeTab" and "tabLock"), and
// the window shrinks by 33 pixels for each. A choice runs its action and closes
// the menu; losing the focus closes it too.
#include <functional>

#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

// The tab operations of the main window that the menu triggers.
struct TabMenuActions {
    std::function<bool(int tabId)> isLocked;
    std::function<void(int tabId)> closeTab;
    std::function<void(int tabId)> closeOtherTabs;
    std::function<void(int tabId)> toggleLock;
    std::function<void(int tabId)> lockAll;
    std::function<void(int tabId)> unlockAll;
    std::function<void(int tabId)> openSmall;
};

class CPopTabMenu : public UI::WindowImplBase {
  public:
    // `tab` is the tab button (its tag is the tab id); `screenPt` where the menu
    // opens. Shows the menu at once. Throws LayoutError.
    static CPopTabMenu* Open(GtkWindow* owner, UI::Point screenPt, UI::Control* tab,
                             TabMenuActions actions);

    std::string GetWindowClassName() const override { return "CTabBox"; }
    std::string GetSkinFile() const override { return "pop_tab.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    void OnKillFocus() override;
    void OnFinalMessage() override { delete this; }

    int GetTabId() const { return tabId_; }
    int GetMenuHeight() const { return height_; }

  private:
    CPopTabMenu(UI::Point pt, int tabId, TabMenuActions actions);
    void Run(const std::function<void(int)>& action);

    UI::Point pt_;
    int tabId_;
    TabMenuActions actions_;
    bool closing_ = false;
    int height_ = 0;
};

}  // namespace Lumoba::Dialog
