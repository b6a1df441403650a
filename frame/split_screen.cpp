// Split screen (the right strip and its page area beside the left ones), moving
// tab buttons by dragging within a strip and between the two strips, and telling
// the tabs about full screen.
#include <glib.h>

#include "frame/core_main_frame.h"
#include "frame/internal_address.h"
#include "frame/main_frame.h"
#include "frame/tab_sends.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "ui/container.h"

namespace Lumoba::Frame {
namespace P = Protocol;

void Core_MainFrame::ToggleSplitScreen() {
    auto setVisible = [this](const char* name, bool v) {
        if (auto* c = frame_.FindControl(name)) c->SetVisible(v);
    };
    if (!splitScreen_) {
        splitScreen_ = true;
        setVisible("tabRight", true);
        setVisible("rightTab", true);
        setVisible("mainRight", true);
        frame_.LayoutNow();
        g_debug("split screen on");
        AddRightTab("about:blank");
        return;
    }
    // Every right tab moves to the end of the left strip and stays open.
    while (rightTab_->GetCount() > 1) {
        auto* tab = dynamic_cast<CMyTab*>(rightTab_->GetItemAt(0));
        if (!tab) break;
        rightTab_->Detach(tab);
        tab->SetUserData(CMyTab::kLeftGroup);
        leftTab_->AddAt(tab, leftTab_->GetCount() - 1);
    }
    setVisible("tabRight", false);
    setVisible("rightTab", false);
    setVisible("mainRight", false);
    // One page again: the rows take the whole width wherever the separator was.
    for (const char* row : {"splitHead", "splitBody"})
        if (auto* c = frame_.FindControl(row)) c->SetFixedWidth(0);
    splitScreen_ = false;
    const int right = rightCurrent_;
    SelectTab(kHomeTabId);
    if (right >= 0) HideWindowOf(right);
    rightCurrent_ = -1;
    leftFocused_ = true;
    frame_.LayoutNow();
    LayoutPages();
    g_debug("split screen off");
}

void Core_MainFrame::MoveToStrip(CMyTab& tab, bool right) {
    UI::Container* from = right ? leftTab_ : rightTab_;
    UI::Container* to = right ? rightTab_ : leftTab_;
    const int id = tab.GetTabId();
    int& fromCurrent = right ? leftCurrent_ : rightCurrent_;
    tab.EndDrag();
    // The strip it leaves shows its previous tab.
    const int index = from->GetItemIndex(&tab);
    if (fromCurrent == id) {
        HideWindowOf(id);
        fromCurrent = -1;
        auto* prev = index > 0 ? dynamic_cast<CMyTab*>(from->GetItemAt(index - 1)) : nullptr;
        auto* next = dynamic_cast<CMyTab*>(from->GetItemAt(index + 1));
        from->Detach(&tab);
        tab.SetUserData(right ? CMyTab::kRightGroup : CMyTab::kLeftGroup);
        to->AddAt(&tab, right ? 0 : to->GetCount() - 1);
        CMyTab* heir = prev ? prev : next;
        if (heir && IsRegistered(heir->GetTabId())) SelectTab(heir->GetTabId());
    } else {
        from->Detach(&tab);
        tab.SetUserData(right ? CMyTab::kRightGroup : CMyTab::kLeftGroup);
        to->AddAt(&tab, right ? 0 : to->GetCount() - 1);
    }
    tab.SetActive(false);
    g_debug("tab %d moved to the %s strip", id, right ? "right" : "left");
    SelectTab(id);
}

void Core_MainFrame::OnDragged(CMyTab& tab, int dx) {
    UI::Container* strip = StripOf(&tab);
    if (!strip) return;
    const int width = tab.GetPos().Width();
    const int index = strip->GetItemIndex(&tab);
    const int last = strip->GetCount() - 2;  // the last tab; the "+" follows
    const bool right = strip == rightTab_;
    auto swapWith = [&](int other) {
        UI::Control* neighbour = strip->GetItemAt(other);
        const int shift = neighbour ? neighbour->GetPos().Width() : 0;
        strip->SetItemIndex(&tab, other);
        tab.ShiftPress(other > index ? shift : -shift);
        strip->NeedUpdate();
    };
    if (width > 0 && dx >= width / 2) {
        if (index < last)
            swapWith(index + 1);
        else if (!right && splitScreen_)
            MoveToStrip(tab, true);
    } else if (width > 0 && dx <= -width / 2) {
        if (!right) {
            auto* prev = index > 1 ? dynamic_cast<CMyTab*>(strip->GetItemAt(index - 1)) : nullptr;
            if (prev && prev->GetTabId() != kHomeTabId && prev->GetTabId() != kZoneTabId)
                swapWith(index - 1);
        } else if (index == 0) {
            if (last > 0) MoveToStrip(tab, false);
        } else {
            swapWith(index - 1);
        }
    }
}

void Core_MainFrame::FullScreenChanged(bool on) { table_.FullScreenChanged(on, CurrentTab()); }

}  // namespace Lumoba::Frame
