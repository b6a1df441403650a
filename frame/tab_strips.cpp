/*
 * Keeps the two tab strips of the main window in step with the tabs. Buttons are made here with
 * one shared set of handlers and are placed before each strip's trailing "+" item. They are found
 * again by id by scanning every item but that last one. Pointer actions on a button come back
 * through those handlers and become select, hide or close requests on the events given at
 * construction; the table is only read, to find registered tabs and their windows. Each strip
 * remembers its own current tab, and one flag says which strip has the focus.
 */
#include "frame/tab_strips.h"

#include <glib.h>

#include <algorithm>

#include "frame/c_my_appden_btn.h"
#include "frame/internal_address.h"
#include "frame/tab_table.h"
#include "platform/message_bus.h"
#include "stores/settings_table.h"
#include "ui/container.h"
#include "ui/key_stroke.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {

namespace {
// The key-down message number posted to a tab's web window; only key-down is posted, never key-up.
constexpr Platform::UINT WM_KEYDOWN = 0x0100;
}  // namespace

TabStrips::TabStrips(UI::WindowImplBase& window, const TabTable& table, TabStripEvents events)
    : window_(window), table_(table), events_(std::move(events)) {
    leftTab_ = &window_.RequireControl<UI::Container>("leftTab");
    rightTab_ = &window_.RequireControl<UI::Container>("rightTab");

    // Each handler captures this, and every button gets the address of buttonEvents_ from
    // MakeButton, so the strips must outlive all their buttons; copying is deleted for the same
    // reason.
    buttonEvents_.pressed = [this](CMyTab& tab) { events_.select(tab.GetTabId()); };
    buttonEvents_.dragged = [this](CMyTab& tab, int dx) { OnDragged(tab, dx); };
    buttonEvents_.doubleClicked = [this](CMyTab& tab) {
        bool close = false;
        // The setting is read on each double-click, so a change applies to the next one without
        // rebuilding the buttons.
        Utils::GetSettingBool("bDoubleCloseTab", close);
        if (close) events_.close(tab.GetTabId());
    };
    buttonEvents_.wheel = [this](CMyTab&, int direction, UI::Point pt) {
        bool wheel = false;
        Utils::GetSettingBool("bSwitchTabByMouseWheel", wheel);
        if (wheel) WheelSwitch(direction, pt);
    };
    buttonEvents_.keyDown = [this](CMyTab& tab, unsigned keyval, unsigned) {
        // Keys typed on a tab button go to its page.
        const Platform::HWND web = table_.TabWindow(tab.GetTabId());
        // Nothing is posted when the tab has no registered window yet (TabWindow gives 0) or the
        // key has no virtual-key equivalent (0).
        const std::uint16_t vk = Utils::VirtualKeyFromKeysym(keyval);
        if (web && vk) Platform::PostMessage(web, WM_KEYDOWN, vk, 0);
    };
    buttonEvents_.contextMenu = [this](CMyTab& tab, UI::Point pt) { ShowTabMenu(tab, pt); };
}

// ---- buttons ------------------------------------------------------------------------

CMyTab* TabStrips::MakeButton(int id, bool internalPage, bool right) {
    // The group tag stored as user data is set here and rewritten wherever a button moves between
    // strips.
    auto* tab = new CMyTab(id, internalPage, &buttonEvents_);
    tab->SetUserData(right ? CMyTab::kRightGroup : CMyTab::kLeftGroup);
    return tab;
}

void TabStrips::AddHomeButton() {
    if (FindButtonIn(leftTab_, kHomeTabId)) return;
    auto* home = MakeButton(kHomeTabId, true, false);
    home->SetTitle("游戏大厅");
    leftTab_->AddAt(home, 0);
}

CMyTab* TabStrips::AddOrdinaryButton(bool right) {
    UI::Container* strip = right ? rightTab_ : leftTab_;
    CMyTab* tab = MakeButton(nextOrdinaryId_++, false, right);
    // Inserted just before the "+" item: a strip [home, a, +] has count 3, so the new button goes
    // to index 2 and the strip becomes [home, a, new, +]. std::max keeps the index at 0 for an
    // empty strip. Ids come from nextOrdinaryId_, which starts at 6 and only grows.
    strip->AddAt(tab, std::max(0, strip->GetCount() - 1));
    return tab;
}

bool TabStrips::AddInternalButton(int id) {
    if (FindButtonIn(leftTab_, id)) return false;
    auto* tab = MakeButton(id, false, false);
    tab->SetMaxWidth(CMyTab::kInternalMaxWidth);
    leftTab_->AddAt(tab, std::max(0, leftTab_->GetCount() - 1));
    return true;
}

void TabStrips::AddZoneButton() {
    if (FindButtonIn(leftTab_, kZoneTabId)) return;  // never two zone buttons
    auto* zone = MakeButton(kZoneTabId, true, false);
    zone->SetTitle("个人空间");
    // With [home, +] the count is 2 and min gives 1, right after home; with only the "+" present
    // (count 1) it goes to index 0.
    leftTab_->AddAt(zone, std::min(1, leftTab_->GetCount() - 1));
}

CMyTab* TabStrips::ZoneButton() const {
    // Only index 1 is checked, so a zone button at any other place is not found here.
    auto* zone = dynamic_cast<CMyTab*>(leftTab_->GetItemAt(1));
    return zone && zone->GetTabId() == kZoneTabId ? zone : nullptr;
}

void TabStrips::AddRightAppendButton() {
    // Only an empty right strip gets a "+", which then is its last item as the other methods
    // expect.
    if (rightTab_->GetCount() != 0) return;
    auto* append = new CMyAppdenBtn;
    append->SetButtonName("appendRightbtn");
    rightTab_->Add(append);
}

void TabStrips::RemoveButton(CMyTab& tab) {
    UI::Container* strip = StripOf(&tab);
    if (!strip) return;
    const bool right = strip == rightTab_;
    int& current = right ? rightCurrent_ : leftCurrent_;
    // The strip's current is cleared before removal so CurrentTab never reports a button that is
    // gone.
    if (current == tab.GetTabId()) current = -1;
    strip->Remove(&tab);
    // A count of 1 or less means only the "+" (or nothing) is left, so the focus returns to the
    // left strip.
    if (right && strip->GetCount() <= 1) LeaveRightStrip();
}

void TabStrips::MoveRightButtonsToLeft() {
    // Takes the front item until only the "+" is left and puts each one before the left "+", so
    // the right strip's order is kept at the end of the left strip. A front item that is not a tab
    // button stops the loop. rightCurrent_ is left unchanged here.
    while (rightTab_->GetCount() > 1) {
        auto* tab = dynamic_cast<CMyTab*>(rightTab_->GetItemAt(0));
        if (!tab) break;
        rightTab_->Detach(tab);
        tab->SetUserData(CMyTab::kLeftGroup);
        leftTab_->AddAt(tab, leftTab_->GetCount() - 1);
    }
}

CMyTab* TabStrips::FindButtonIn(UI::Container* strip, int id) const {
    if (!strip) return nullptr;
    // The bound stops one short of the count so the trailing "+" item is never tested.
    for (int i = 0; i < strip->GetCount() - 1; ++i)
        if (auto* tab = dynamic_cast<CMyTab*>(strip->GetItemAt(i)); tab && tab->GetTabId() == id)
            return tab;
    return nullptr;
}

CMyTab* TabStrips::FindButton(int id) const {
    if (auto* tab = FindButtonIn(leftTab_, id)) return tab;
    return FindButtonIn(rightTab_, id);
}

std::vector<int> TabStrips::StripIds(bool right) const {
    std::vector<int> ids;
    UI::Container* strip = right ? rightTab_ : leftTab_;
    for (int i = 0; i < strip->GetCount() - 1; ++i)
        if (auto* tab = dynamic_cast<CMyTab*>(strip->GetItemAt(i))) ids.push_back(tab->GetTabId());
    return ids;
}

UI::Container* TabStrips::StripOf(const CMyTab* tab) const {
    if (!tab) return nullptr;
    if (tab->GetParent() == leftTab_) return leftTab_;
    if (tab->GetParent() == rightTab_) return rightTab_;
    return nullptr;
}

CMyTab* TabStrips::ButtonOf(UI::Control* control) const {
    // Walks up from the control, so a click on a child inside a button resolves to that button;
    // the first button found decides, and it counts only while it sits directly in one of the
    // strips.
    for (UI::Control* c = control; c; c = c->GetParent())
        if (auto* tab = dynamic_cast<CMyTab*>(c)) return StripOf(tab) ? tab : nullptr;
    return nullptr;
}

// ---- selection ------------------------------------------------------------------------

CMyTab* TabStrips::CurrentButton() const {
    // Looks in the focused strip only, so the left strip's current tab is not found here while the
    // right strip has the focus.
    return FindButtonIn(leftFocused_ ? leftTab_ : rightTab_, CurrentTab());
}

void TabStrips::SetCurrent(CMyTab& tab) {
    const bool right = tab.IsRight();
    // Only this strip's current changes; the other strip's current is kept.
    leftFocused_ = !right;
    (right ? rightCurrent_ : leftCurrent_) = tab.GetTabId();
    tab.SetActive(true);
}

void TabStrips::LeaveRightStrip() {
    leftFocused_ = true;
    rightCurrent_ = -1;
}

int TabStrips::HeirOf(const CMyTab& tab) const {
    UI::Container* strip = StripOf(&tab);
    if (!strip) return -1;
    // In the right strip the first tab has no neighbour before it, so the one
    // after it takes over.
    const int index = strip->GetItemIndex(&tab);
    // prev is looked up only above index 0; next may be the "+" item, which the cast turns into
    // nullptr.
    auto* prev = index > 0 ? dynamic_cast<CMyTab*>(strip->GetItemAt(index - 1)) : nullptr;
    auto* next = dynamic_cast<CMyTab*>(strip->GetItemAt(index + 1));
    // A neighbour counts only when the table has its tab registered, so a button whose window has
    // not registered yet is passed over.
    if (prev && table_.IsRegistered(prev->GetTabId())) return prev->GetTabId();
    if (next && table_.IsRegistered(next->GetTabId())) return next->GetTabId();
    return -1;
}

void TabStrips::WheelSwitch(int direction, UI::Point pt) {
    UI::Container* strip = nullptr;
    // The strip is chosen by where the pointer is, not by focus, and that strip's own current tab
    // is the starting point.
    if (leftTab_->IsVisible() && leftTab_->GetPos().Contains(pt))
        strip = leftTab_;
    else if (rightTab_->IsVisible() && rightTab_->GetPos().Contains(pt))
        strip = rightTab_;
    if (!strip) return;
    CMyTab* current = FindButtonIn(strip, strip == leftTab_ ? leftCurrent_ : rightCurrent_);
    if (!current) return;
    // Any direction other than 1 steps back: from index 2, direction 1 gives 3 and -1 gives 1.
    const int next = strip->GetItemIndex(current) + (direction == 1 ? 1 : -1);
    // The "+" at the end is never selected.
    if (next < 0 || next >= strip->GetCount() - 1) return;
    if (auto* tab = dynamic_cast<CMyTab*>(strip->GetItemAt(next))) events_.select(tab->GetTabId());
}

// ---- locks and menu -------------------------------------------------------------------

void TabStrips::ToggleTabLock(int id) {
    // -1 stands for the current tab of the focused strip.
    if (id == -1) id = CurrentTab();
    if (auto* tab = FindButton(id)) {
        tab->SetLocked(!tab->IsLocked());
        g_debug("tab %d %s", id, tab->IsLocked() ? "locked" : "unlocked");
    }
}

void TabStrips::SetStripLocked(int id, bool locked) {
    UI::Container* strip = StripOf(FindButton(id));
    if (!strip) return;
    // Every tab button of the strip holding id is set; an unknown id finds no strip and nothing
    // changes.
    for (int i = 0; i < strip->GetCount() - 1; ++i)
        if (auto* tab = dynamic_cast<CMyTab*>(strip->GetItemAt(i))) tab->SetLocked(locked);
}

Dialog::TabMenuActions TabStrips::MenuActions() {
    Dialog::TabMenuActions a;
    // An id with no button reads as unlocked. These handlers capture this, so the menu must not
    // outlive the strips.
    a.isLocked = [this](int id) {
        CMyTab* tab = FindButton(id);
        return tab && tab->IsLocked();
    };
    a.closeTab = [this](int id) { events_.close(id); };
    a.closeOtherTabs = [this](int id) { events_.closeOthers(id); };
    a.toggleLock = [this](int id) { ToggleTabLock(id); };
    a.lockAll = [this](int id) { SetStripLocked(id, true); };
    a.unlockAll = [this](int id) { SetStripLocked(id, false); };
    a.openSmall = [this](int id) { events_.openSmall(id); };
    return a;
}

void TabStrips::ShowTabMenu(CMyTab& tab, UI::Point pt) {
    const UI::Rect w = window_.GetWindowRect();
    try {
        // pt is relative to the window; adding the window rectangle's top-left gives screen
        // coordinates. A failure to open is logged rather than thrown back into the button's event
        // handler.
        Dialog::CPopTabMenu::Open(window_.GetGtkWindow(), {w.left + pt.x, w.top + pt.y}, &tab,
                                  MenuActions());
    } catch (const std::exception& e) {
        g_warning("tab menu: %s", e.what());
    }
}

// ---- dragging -------------------------------------------------------------------------

void TabStrips::MoveToStrip(CMyTab& tab, bool right) {
    UI::Container* from = right ? leftTab_ : rightTab_;
    UI::Container* to = right ? rightTab_ : leftTab_;
    const int id = tab.GetTabId();
    // fromCurrent is a reference, so clearing it below clears the leaving strip's own current.
    int& fromCurrent = right ? leftCurrent_ : rightCurrent_;
    tab.EndDrag();
    // The strip it leaves shows its previous tab.
    const int index = from->GetItemIndex(&tab);
    // When the moving tab is the leaving strip's current, it is hidden, and the registered
    // neighbour before it (else after it) is selected so that strip still shows a page.
    if (fromCurrent == id) {
        events_.hide(id);
        fromCurrent = -1;
        // prev and next are read before Detach, while index still points at this button; next may
        // be the "+" and then is nullptr.
        auto* prev = index > 0 ? dynamic_cast<CMyTab*>(from->GetItemAt(index - 1)) : nullptr;
        auto* next = dynamic_cast<CMyTab*>(from->GetItemAt(index + 1));
        from->Detach(&tab);
        tab.SetUserData(right ? CMyTab::kRightGroup : CMyTab::kLeftGroup);
        // Going right it becomes the first button of the right strip; going left it lands just
        // before the left "+".
        to->AddAt(&tab, right ? 0 : to->GetCount() - 1);
        CMyTab* heir = prev ? prev : next;
        if (heir && table_.IsRegistered(heir->GetTabId())) events_.select(heir->GetTabId());
    } else {
        from->Detach(&tab);
        tab.SetUserData(right ? CMyTab::kRightGroup : CMyTab::kLeftGroup);
        to->AddAt(&tab, right ? 0 : to->GetCount() - 1);
    }
    tab.SetActive(false);
    g_debug("tab %d moved to the %s strip", id, right ? "right" : "left");
    // Selected last, after any heir, so the moved tab ends up current in its new strip.
    events_.select(id);
}

void TabStrips::OnDragged(CMyTab& tab, int dx) {
    UI::Container* strip = StripOf(&tab);
    if (!strip) return;
    const int width = tab.GetPos().Width();
    const int index = strip->GetItemIndex(&tab);
    // With [a, b, c, +] the count is 4 and last is 2.
    const int last = strip->GetCount() - 2;  // the last tab; the "+" follows
    const bool right = strip == rightTab_;
    auto swapWith = [&](int other) {
        UI::Control* neighbour = strip->GetItemAt(other);
        const int shift = neighbour ? neighbour->GetPos().Width() : 0;
        strip->SetItemIndex(&tab, other);
        // Signed by direction: passing a 120-wide neighbour on the right gives +120, on the left
        // -120.
        tab.ShiftPress(other > index ? shift : -shift);
        strip->NeedUpdate();
    };
    // A drag counts once it covers half the button's width: a 100-wide button moves at dx 50 or
    // -50, and a zero width never moves. Past the last left tab, in split screen only, the button
    // crosses to the front of the right strip.
    if (width > 0 && dx >= width / 2) {
        if (index < last)
            swapWith(index + 1);
        else if (!right && splitScreen_)
            MoveToStrip(tab, true);
    } else if (width > 0 && dx <= -width / 2) {
        if (!right) {
            // In the left strip index must be above 1 and the neighbour must not be home or zone,
            // so no tab moves ahead of those two.
            auto* prev = index > 1 ? dynamic_cast<CMyTab*>(strip->GetItemAt(index - 1)) : nullptr;
            if (prev && prev->GetTabId() != kHomeTabId && prev->GetTabId() != kZoneTabId)
                swapWith(index - 1);
        } else if (index == 0) {
            // The first right tab dragged left crosses to the left strip only while last > 0, that
            // is while the right strip holds at least two tabs.
            if (last > 0) MoveToStrip(tab, false);
        } else {
            swapWith(index - 1);
        }
    }
}

}  // namespace Lumoba::Frame
