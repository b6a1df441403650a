#include "frame/tab_gone_notice.h"

#include "platform/gobject_ptr.h"

namespace Lumoba::Frame {

TabGoneNotice::TabGoneNotice(GtkFixed* area, std::function<void()> reload,
                             std::function<void()> close)
    : area_(area), reload_(std::move(reload)), close_(std::move(close)) {
    // An event box paints a white background over the whole page rectangle.
    box_ = gtk_event_box_new();
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label),
                         "<span size='large' foreground='#666666'>页面已关闭</span>");
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(row, GTK_ALIGN_CENTER);
    GtkWidget* reloadBtn = gtk_button_new_with_label("重新加载");
    GtkWidget* closeBtn = gtk_button_new_with_label("关闭标签");
    g_signal_connect(reloadBtn, "clicked", G_CALLBACK(reload_clicked_cb), this);
    g_signal_connect(closeBtn, "clicked", G_CALLBACK(close_clicked_cb), this);
    gtk_box_pack_start(GTK_BOX(row), reloadBtn, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), closeBtn, FALSE, FALSE, 0);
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
    auto reload = reload_;
    if (reload) reload();
}

void TabGoneNotice::Place(const Platform::RECT& r) {
    if (!box_) return;
    gtk_fixed_move(area_, box_, r.left, r.top);
    gtk_widget_set_size_request(box_, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

void TabGoneNotice::Show(bool show) {
    if (box_) gtk_widget_set_visible(box_, show);
}

bool TabGoneNotice::IsShown() const { return box_ && gtk_widget_get_visible(box_); }

}  // namespace Lumoba::Frame
