#include "frame/page_notice.h"

#include <algorithm>

#include "platform/gobject_ptr.h"

namespace Lumoba::Frame {

PageNotice::PageNotice(GtkFixed* area, const std::string& text, Button first, Button second)
    : area_(area), buttons_{std::move(first), std::move(second)} {
    // An event box paints a white background over the whole page rectangle.
    box_ = gtk_event_box_new();
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    GtkWidget* label = gtk_label_new(nullptr);
    g_autofree gchar* escaped = g_markup_escape_text(text.c_str(), -1);
    g_autofree gchar* markup =
        g_strdup_printf("<span size='large' foreground='#666666'>%s</span>", escaped);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(row, GTK_ALIGN_CENTER);
    for (int i = 0; i < 2; ++i) {
        GtkWidget* button = gtk_button_new_with_label(buttons_[i].label.c_str());
        g_object_set_data(G_OBJECT(button), "lumoba-notice-button", GINT_TO_POINTER(i));
        g_signal_connect(button, "clicked", G_CALLBACK(clicked_cb), this);
        gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(column), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(box_), column);
    const Platform::GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    // The provider belongs to this widget alone; an event box has no CSS name of its own.
    gtk_css_provider_load_from_data(css.get(), "* { background-color: #ffffff; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(box_),
                                   GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_signal_connect(box_, "destroy", G_CALLBACK(destroyed_cb), this);
    gtk_fixed_put(area_, box_, 0, 0);
    gtk_widget_show_all(column);
    gtk_widget_hide(box_);
}

PageNotice::~PageNotice() {
    if (box_) {
        g_signal_handlers_disconnect_by_data(box_, this);
        // The buttons' handlers point here too; they go with the box.
        gtk_widget_destroy(box_);
    }
}

void PageNotice::destroyed_cb(GtkWidget*, gpointer self) {
    static_cast<PageNotice*>(self)->box_ = nullptr;
}

void PageNotice::clicked_cb(GtkButton* button, gpointer self) {
    const int i = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "lumoba-notice-button"));
    static_cast<PageNotice*>(self)->Click(i);
}

void PageNotice::Click(int button) {
    if (button < 0 || button > 1) return;
    // The action may destroy this notice: take it out first.
    auto action = buttons_[button].action;
    if (action) action();
}

void PageNotice::Place(const Platform::RECT& r) {
    if (!box_) return;
    gtk_fixed_move(area_, box_, r.left, r.top);
    gtk_widget_set_size_request(box_, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

void PageNotice::Show(bool show) {
    if (box_) gtk_widget_set_visible(box_, show);
}

bool PageNotice::IsShown() const { return box_ && gtk_widget_get_visible(box_); }

}  // namespace Lumoba::Frame
