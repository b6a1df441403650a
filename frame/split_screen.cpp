// Split screen (the right strip and its page area beside the left ones) and
// telling the tabs about full screen.
#include <glib.h>

#include "frame/core_main_frame.h"
#include "frame/internal_address.h"
#include "frame/main_frame.h"

namespace Lumoba::Frame {

void Core_MainFrame::ToggleSplitScreen() {
    auto setVisible = [this](const char* name, bool v) {
        if (auto* c = frame_.FindControl(name)) c->SetVisible(v);
    };
    if (!strips_.IsSplitScreen()) {
        strips_.SetSplitScreen(true);
        setVisible("tabRight", true);
        setVisible("rightTab", true);
        setVisible("mainRight", true);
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
    // One page again: the rows take the whole width wherever the separator was.
    for (const char* row : {"splitHead", "splitBody"})
        if (auto* c = frame_.FindControl(row)) c->SetFixedWidth(0);
    strips_.SetSplitScreen(false);
    const int right = strips_.RightCurrent();
    SelectTab(kHomeTabId);
    if (right >= 0) HideWindowOf(right);
    strips_.LeaveRightStrip();
    frame_.LayoutNow();
    LayoutPages();
    g_debug("split screen off");
}

void Core_MainFrame::FullScreenChanged(bool on) { table_.FullScreenChanged(on, CurrentTab()); }

}  // namespace Lumoba::Frame
