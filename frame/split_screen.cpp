// Split screen (the right strip and its page area beside the left ones), the
// synchronisation of its two pages and telling the tabs about full screen.
#include <glib.h>

#include "frame/core_main_frame.h"
#include "frame/internal_address.h"
#include "frame/main_frame.h"

namespace Lumoba::Frame {

namespace {

// The toolbar's "页面同步" item is shown with split screen, whose two pages it
// pairs; its row of shortcuts grows by the item meanwhile, and so do the strip
// that holds the row and the area around the strip.
void ShowPageSyncItem(CMainFrame& frame, bool show) {
    auto* item = frame.FindControl("scPageSync");
    auto* row = frame.FindControl("shortCuts");
    if (!item || !row || item->IsOwnVisible() == show) return;
    constexpr int kItemGap = 2;  // the row's child padding
    const int step = item->GetFixedWidth() + kItemGap;
    for (const char* name : {"shortCuts", "layoutShortIcon", "layoutShortCut"})
        if (auto* c = frame.FindControl(name))
            c->SetFixedWidth(c->GetFixedWidth() + (show ? step : -step));
    item->SetVisible(show);
}

}  // namespace

void Core_MainFrame::ToggleSplitScreen() {
    auto setVisible = [this](const char* name, bool v) {
        if (auto* c = frame_.FindControl(name)) c->SetVisible(v);
    };
    if (!strips_.IsSplitScreen()) {
        strips_.SetSplitScreen(true);
        setVisible("tabRight", true);
        setVisible("rightTab", true);
        setVisible("mainRight", true);
        ShowPageSyncItem(frame_, true);
        frame_.LayoutNow();
        g_debug("split screen on");
        AddRightTab("about:blank");
        return;
    }
    // Every right tab moves to the end of the left strip and stays open.
    strips_.MoveRightButtonsToLeft();
    setVisible("tabRight", false);
    setVisible("rightTab", false);
    setVisible("mainRight", false);
    ShowPageSyncItem(frame_, false);
    // One page again: the rows take the whole width wherever the separator was.
    for (const char* row : {"splitHead", "splitBody"})
        if (auto* c = frame_.FindControl(row)) c->SetFixedWidth(0);
    strips_.SetSplitScreen(false);
    sync_.SwitchOff();
    const int right = strips_.RightCurrent();
    SelectTab(kHomeTabId);
    if (right >= 0) HideWindowOf(right);
    strips_.LeaveRightStrip();
    frame_.LayoutNow();
    LayoutPages();
    g_debug("split screen off");
}

void Core_MainFrame::SyncPages() {
    auto page = [this](int id) {
        PageSyncPage p;
        p.window = id >= 0 ? TabWindow(id) : 0;  // registered tabs only
        if (auto* button = id >= 0 ? FindButton(id) : nullptr) p.title = button->GetTitle();
        return p;
    };
    sync_.SwitchOn(IsSplitScreen(), page(LeftCurrent()), page(RightCurrent()));
}

void Core_MainFrame::FullScreenChanged(bool on) { table_.FullScreenChanged(on, CurrentTab()); }

}  // namespace Lumoba::Frame
