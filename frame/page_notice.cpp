/*
 * Shows a two-button notice panel in a page area. The panel comes from UI::MakeNoticePanel and is
 * put hidden into the GtkFixed. Both buttons share one static click callback, which finds its
 * button index in the widget's object data and calls Click. When GTK destroys the box with its
 * area, destroyed_cb clears box_, so Place, Show and IsShown do nothing from then on. The
 * destructor destroys the box only if it is still alive.
 */
#include "frame/page_notice.h"

#include <algorithm>

#include "ui/callback_guard.h"
#include "ui/notice_panel.h"

namespace Lumoba::Frame {

PageNotice::PageNotice(GtkFixed* area, const std::string& text, Button first, Button second)
    : area_(area), buttons_{std::move(first), std::move(second)} {
    const UI::NoticePanel panel = UI::MakeNoticePanel(text, buttons_[0].label, buttons_[1].label);
    box_ = panel.box;
    for (int i = 0; i < 2; ++i) {
        GtkWidget* button = panel.buttons[i];
        // The index travels on the widget, so the one shared clicked_cb can tell the first button
        // from the second.
        g_object_set_data(G_OBJECT(button), "lumoba-notice-button", GINT_TO_POINTER(i));
        g_signal_connect(button, "clicked", G_CALLBACK(clicked_cb), this);
    }
    // If the area is destroyed first, box_ becomes null, and later calls and the destructor leave
    // the freed widget alone.
    g_signal_connect(box_, "destroy", G_CALLBACK(destroyed_cb), this);
    gtk_fixed_put(area_, box_, 0, 0);
    gtk_widget_hide(box_);
}

PageNotice::~PageNotice() {
    if (box_) {
        // Disconnecting first keeps destroyed_cb from running into an object that is being
        // destroyed.
        g_signal_handlers_disconnect_by_data(box_, this);
        // The buttons' handlers point here too; they go with the box.
        gtk_widget_destroy(box_);
    }
}

void PageNotice::destroyed_cb(GtkWidget*, gpointer self) {
    UI::GuardCallback("PageNotice::destroyed_cb",
                      [self] { static_cast<PageNotice*>(self)->box_ = nullptr; });
}

void PageNotice::clicked_cb(GtkButton* button, gpointer self) {
    const int i = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "lumoba-notice-button"));
    UI::GuardCallback("PageNotice::clicked_cb",
                      [self, i] { static_cast<PageNotice*>(self)->Click(i); });
}

void PageNotice::Click(int button) {
    if (button < 0 || button > 1) return;
    // The action may destroy this notice: take it out first.
    auto action = buttons_[button].action;
    // A button without an action does nothing.
    if (action) action();
}

void PageNotice::Place(const Platform::RECT& r) {
    if (!box_) return;
    gtk_fixed_move(area_, box_, r.left, r.top);
    // A reversed rectangle would ask for a negative size, and GTK reads -1 as natural size, so it
    // is clamped: left 30 and right 10 give width 0.
    gtk_widget_set_size_request(box_, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

void PageNotice::Show(bool show) {
    if (box_) gtk_widget_set_visible(box_, show);
}

bool PageNotice::IsShown() const { return box_ && gtk_widget_get_visible(box_); }

}  // namespace Lumoba::Frame
