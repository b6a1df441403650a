#include "dialogs/c_status_text_dlg.h"

#include <cstdio>

#include "ui/container.h"
#include "ui/progress.h"

namespace Lumoba::Dialog {

CStatusTextDlg& CStatusTextDlg::Instance() {
    static CStatusTextDlg* instance = new CStatusTextDlg;  // lives as long as the process
    return *instance;
}

void CStatusTextDlg::InitWindow() {
    statusText_ = &RequireControl("statusText");
    percent_ = &RequireControl("percent");
    progress_ = &RequireControl<UI::Progress>("progress");
    if (!progress_->GetParent() || !progress_->GetParent()->GetParent())
        throw UI::LayoutError("\"progress\" must sit two levels below its area in " +
                              LayoutPath().string());
}

void CStatusTextDlg::CreateFor(GtkWindow* parent) {
    parent_ = parent;
    if (!IsCreated()) Create(parent, "", UI::WindowKind::Overlay);
    placed_ = false;
    Reposition();
}

void CStatusTextDlg::Reposition() {
    if (!IsCreated() || !parent_) return;
    int px = 0, py = 0, pw = 0, ph = 0;
    gtk_window_get_position(parent_, &px, &py);
    gtk_window_get_size(parent_, &pw, &ph);
    const UI::Size size = GetInitialSize();
    const bool zoomed = gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(parent_))) &
                        GDK_WINDOW_STATE_MAXIMIZED;
    int left = 0, bottomGap = 0;
    if (!placed_) {
        left = 5;
        bottomGap = 8;
        placed_ = true;
    } else if (zoomed) {
        left = 1;
        bottomGap = 2;
    } else {
        left = 6;
        bottomGap = 7;
    }
    MoveWindow(px + left, py + ph - size.cy - bottomGap, size.cx, size.cy);
}

void CStatusTextDlg::SetStatusText(const std::string& text) {
    if (!IsCreated()) return;
    if (text.empty() || text.compare(0, 10, "javascript") == 0) {
        ShowWindow(false);
        return;
    }
    statusText_->SetText(text);
    if (visible_ && !IsWindowVisible()) ShowWindow(true, false);
}

void CStatusTextDlg::SetProgress(int current, int maximum) {
    if (!IsCreated()) return;
    UI::Control* area = progress_->GetParent()->GetParent();
    if (current == -1) {
        SetTimer(progress_, kHideProgressTimer, 3000);
        return;
    }
    // A zero or negative maximum has no percentage: ignore it rather than divide by it.
    if (maximum <= 0 || current < 0) return;
    const long long pct = static_cast<long long>(current) * 100 / maximum;
    if (pct > 100) return;
    static_cast<UI::Progress*>(progress_)->SetValue(static_cast<int>(pct));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d%%", static_cast<int>(pct));
    percent_->SetText(buffer);
    area->SetVisible(true);
}

void CStatusTextDlg::Notify(UI::Notification& n) {
    if (n.type == UI::NotifyType::kTimer && n.sender == progress_ &&
        n.wParam == kHideProgressTimer) {
        progress_->GetParent()->GetParent()->SetVisible(false);
        KillTimer(progress_, kHideProgressTimer);
    } else if (n.type == UI::NotifyType::kClick && n.sender && n.sender->GetName() == "closeBtn") {
        visible_ = false;
        ShowWindow(false);
    }
}

}  // namespace Lumoba::Dialog
