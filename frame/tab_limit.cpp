// The most tabs the main window keeps open, and the notice when a new one would
// be one too many. Every tab is a browser process with its own web engine
// processes (docs/tabs.md: about 130 to 180 MiB each), so a page or a hurried
// hand cannot open them without bound.
#include <glib.h>
#include <gtk/gtk.h>

#include <exception>

#include "dialogs/c_prompt_dlg.h"
#include "frame/core_main_frame.h"
#include "frame/main_frame.h"

namespace Lumoba::Frame {

std::size_t Core_MainFrame::TabCount() const {
    return StripIds(false).size() + StripIds(true).size();
}

bool Core_MainFrame::HasRoomForTab() {
    if (TabCount() < kMaxTabs) return true;
    g_message("tab limit: %zu tabs are open; no new tab", TabCount());
    // One notice at a time: a page that keeps asking does not stack them.
    if (limitNotice_ && gtk_widget_get_visible(GTK_WIDGET(limitNotice_))) return false;
    ForgetLimitNotice();
    try {
        auto* notice = Dialog::CPromptDlg::ShowNotice(kTabLimitText, frame_.GetGtkWindow());
        limitNotice_ = notice ? notice->GetGtkWindow() : nullptr;
        if (limitNotice_)
            g_object_add_weak_pointer(G_OBJECT(limitNotice_),
                                      reinterpret_cast<gpointer*>(&limitNotice_));
    } catch (const std::exception& e) {
        g_warning("tab limit: notice: %s", e.what());
    }
    return false;
}

void Core_MainFrame::ForgetLimitNotice() {
    if (limitNotice_)
        g_object_remove_weak_pointer(G_OBJECT(limitNotice_),
                                     reinterpret_cast<gpointer*>(&limitNotice_));
    limitNotice_ = nullptr;
}

}  // namespace Lumoba::Frame
