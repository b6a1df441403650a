/*
 * Builds the notice shown when a tab's page process has gone away, connects its reload and close
 * buttons to the caller's actions, and puts it at the fixed area's origin until Place moves and
 * sizes it. The box's destroy signal clears box_, so Place, Show, IsShown and the destructor do
 * nothing once GTK has destroyed the box elsewhere. The destructor disconnects every handler that
 * carries this pointer before it destroys the box, so none of them runs on a freed notice.
 */
#include "frame/tab_gone_notice.h"

#include "ui/notice_panel.h"

namespace Lumoba::Frame {

TabGoneNotice::TabGoneNotice(GtkFixed* area, std::function<void()> reload,
                             std::function<void()> close)
    : area_(area), reload_(std::move(reload)), close_(std::move(close)) {
    const UI::NoticePanel panel = UI::MakeNoticePanel("页面已关闭", "重新加载", "关闭标签");
    box_ = panel.box;
    // Button 0 is wired to reload and button 1 to close, in the order the two button labels are
    // passed above.
    g_signal_connect(panel.buttons[0], "clicked", G_CALLBACK(reload_clicked_cb), this);
    g_signal_connect(panel.buttons[1], "clicked", G_CALLBACK(close_clicked_cb), this);
    g_signal_connect(box_, "destroy", G_CALLBACK(destroyed_cb), this);
    gtk_fixed_put(area_, box_, 0, 0);
}

TabGoneNotice::~TabGoneNotice() {
    if (box_) {
        g_signal_handlers_disconnect_by_data(box_, this);
        // The buttons' handlers point here too.
        gtk_widget_destroy(box_);
    }
}

void TabGoneNotice::destroyed_cb(GtkWidget*, gpointer self) {
    static_cast<TabGoneNotice*>(self)->box_ = nullptr;
}

void TabGoneNotice::reload_clicked_cb(GtkButton*, gpointer self) {
    static_cast<TabGoneNotice*>(self)->ClickReload();
}

void TabGoneNotice::close_clicked_cb(GtkButton*, gpointer self) {
    // The close may destroy this notice: take the action out first.
    auto close = static_cast<TabGoneNotice*>(self)->close_;
    if (close) close();
}

void TabGoneNotice::ClickReload() {
    // The action is copied first, as the close action is, so the callable stays alive even if
    // running it destroys this notice.
    auto reload = reload_;
    if (reload) reload();
}

void TabGoneNotice::Place(const Platform::RECT& r) {
    if (!box_) return;
    gtk_fixed_move(area_, box_, r.left, r.top);
    // Sizes are clamped at 0, so a rectangle with right < left asks for width 0 rather than a
    // negative width.
    gtk_widget_set_size_request(box_, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

void TabGoneNotice::Show(bool show) {
    if (box_) gtk_widget_set_visible(box_, show);
}

bool TabGoneNotice::IsShown() const { return box_ && gtk_widget_get_visible(box_); }

}  // namespace Lumoba::Frame
