/*
 * Builds a tab's context menu, removes the entries internal tabs do not offer, and forwards the
 * clicked entry to the main window's action with the tab id. Open reads the id from the tab
 * button's tag and shows the menu. InitWindow relabels the lock entry for a locked tab, removes
 * entries and sizes the window. Notify runs one action. Run and OnKillFocus both set closing_
 * before Close, so each menu closes only once.
 */
#include "dialogs/c_pop_tab_menu.h"

#include <memory>

#include "ui/container.h"
#include "ui/option.h"

namespace Lumoba::Dialog {

CPopTabMenu::CPopTabMenu(UI::Point pt, int tabId, TabMenuActions actions)
    : pt_(pt), tabId_(tabId), actions_(std::move(actions)) {}

CPopTabMenu* CPopTabMenu::Open(GtkWindow* owner, UI::Point screenPt, UI::Control* tab,
                               TabMenuActions actions) {
    // The tag holds the id as a pointer-sized integer, narrowed here to int; with no button the id
    // is -1, which takes the smallest menu.
    const int id = tab ? static_cast<int>(static_cast<std::intptr_t>(tab->GetTag())) : -1;
    // Owned here until it is made: from then on it deletes itself when its
    // window ends.
    auto owned = std::unique_ptr<CPopTabMenu>(new CPopTabMenu(screenPt, id, std::move(actions)));
    owned->Create(owner, "TabBox", UI::WindowKind::Popup);
    CPopTabMenu* menu = owned.release();
    menu->ShowWindow(true);
    return menu;
}

void CPopTabMenu::InitWindow() {
    auto& lock = RequireControl<UI::Option>("tabLock");
    auto& openSmall = RequireControl("openSmall");
    auto& closeTab = RequireControl("closeTab");
    RequireControl("closeOtherTab");
    RequireControl("tabLockAll");
    RequireControl("tabUnlockAll");
    // Starts from the layout's full height; removeEntry takes 33 pixels off for each entry it
    // drops.
    height_ = GetInitialSize().cy;
    if (actions_.isLocked && actions_.isLocked(tabId_)) {
        lock.SetText("         解锁当前标签");
        lock.SetSelectedImage("");
        lock.SetForeImage("");
    }
    auto removeEntry = [this](UI::Control& c) {
        if (auto* list = c.GetParent()) list->Remove(&c);
        height_ -= 33;
    };
    // Example: id 3 loses only openSmall, so a layout of height h opens at h − 33; id 1 loses
    // three entries and opens at h − 99.
    if (tabId_ < 5) {
        removeEntry(openSmall);
        if (tabId_ < 2) {
            removeEntry(closeTab);
            removeEntry(lock);
        }
    }
    MoveWindow(pt_.x, pt_.y, GetInitialSize().cx, height_);
}

void CPopTabMenu::Run(const std::function<void(int)>& action) {
    closing_ = true;
    // A missing action still closes the menu. The same holds for closeTab on an internal page,
    // which passes an empty function.
    if (action) action(tabId_);
    Close(0);
}

void CPopTabMenu::Notify(UI::Notification& n) {
    // After the first choice, further clicks are ignored while the window is closing.
    if (n.type != UI::NotifyType::kClick || !n.sender || closing_) return;
    const std::string& name = n.sender->GetName();
    if (name == "closeTab") {
        // Internal pages (ids up to 5) are never closed from here.
        Run(tabId_ > 5 ? actions_.closeTab : std::function<void(int)>());
    } else if (name == "closeOtherTab") {
        Run(actions_.closeOtherTabs);
    } else if (name == "tabLock") {
        Run(actions_.toggleLock);
    } else if (name == "tabLockAll") {
        Run(actions_.lockAll);
    } else if (name == "tabUnlockAll") {
        Run(actions_.unlockAll);
    } else if (name == "openSmall") {
        Run(actions_.openSmall);
    }
}

void CPopTabMenu::OnKillFocus() {
    if (!closing_) {
        closing_ = true;
        Close(0);
    }
}

}  // namespace Lumoba::Dialog
