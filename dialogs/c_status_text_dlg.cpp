#include "dialogs/c_status_text_dlg.h"

#include <algorithm>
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

void CStatusTextDlg::CreateFor(GtkWindow* owner, GtkFixed* container) {
    // A bar still living in another window's container starts afresh in this one.
    if (IsCreated() && GetEmbeddingParent() != container) DestroyNow();
    if (!IsCreated()) {
        Create(owner, "", UI::WindowKind::Overlay);
        EmbedIn(container);
    }
    hasText_ = false;
    HideProgress();
    UpdateVisibility();
}

void CStatusTextDlg::Reposition(const UI::Rect& pageArea, bool zoomed) {
    if (!IsCreated()) return;
    const UI::Size size = GetInitialSize();
    const int left = zoomed ? 1 : 6;
    const int bottomGap = zoomed ? 2 : 7;
    // A page area narrower than the bar gets a bar as wide as the area.
    const int width = std::max(1, std::min(size.cx, pageArea.Width() - left));
    MoveWindow(pageArea.left + left, pageArea.bottom - size.cy - bottomGap, width, size.cy);
    RaiseEmbedded();
}

void CStatusTextDlg::SetStatusText(const std::string& text) {
    if (!IsCreated()) return;
    hasText_ = !text.empty() && text.compare(0, 10, "javascript") != 0;
    statusText_->SetText(hasText_ ? text : std::string());
    UpdateVisibility();
}

void CStatusTextDlg::SetProgress(int current, int maximum) {
    if (!IsCreated()) return;
    if (current == -1) {
        if (IsProgressShown()) SetTimer(progress_, kHideProgressTimer, 3000);
        return;
    }
    // A zero or negative maximum has no percentage: ignore it rather than divide by it.
    if (maximum <= 0 || current < 0) return;
    const long long pct = static_cast<long long>(current) * 100 / maximum;
    if (pct > 100) return;
    KillTimer(progress_, kHideProgressTimer);  // a new load keeps its progress shown
    static_cast<UI::Progress*>(progress_)->SetValue(static_cast<int>(pct));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d%%", static_cast<int>(pct));
    percent_->SetText(buffer);
    ProgressArea()->SetVisible(true);
    UpdateVisibility();
}

void CStatusTextDlg::HideProgress() {
    if (!IsCreated()) return;
    KillTimer(progress_, kHideProgressTimer);
    ProgressArea()->SetVisible(false);
    UpdateVisibility();
}

UI::Control* CStatusTextDlg::ProgressArea() const { return progress_->GetParent()->GetParent(); }

bool CStatusTextDlg::IsProgressShown() const {
    return IsCreated() && ProgressArea()->IsOwnVisible();
}

void CStatusTextDlg::UpdateVisibility() {
    const bool show = visible_ && (hasText_ || IsProgressShown());
    if (show == IsWindowVisible()) {
        if (show) RaiseEmbedded();
        return;
    }
    ShowWindow(show, false);
    g_debug("status bar %s", show ? "shown" : "hidden");
}

void CStatusTextDlg::Notify(UI::Notification& n) {
    if (n.type == UI::NotifyType::kTimer && n.sender == progress_ &&
        n.wParam == kHideProgressTimer) {
        HideProgress();
    } else if (n.type == UI::NotifyType::kClick && n.sender && n.sender->GetName() == "closeBtn") {
        visible_ = false;
        ShowWindow(false);
    }
}

}  // namespace Lumoba::Dialog
