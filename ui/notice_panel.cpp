/*
 * Builds the notice panel: a white event box around a centred column holding a label and a centred
 * row of two buttons. The text is cut, escaped and wrapped in a large grey span before it becomes
 * the label's markup.
 */
#include "ui/notice_panel.h"

#include "platform/gobject_ptr.h"
#include "ui/shown_text.h"

namespace Lumoba::UI {

NoticePanel MakeNoticePanel(const std::string& text, const std::string& firstLabel,
                            const std::string& secondLabel) {
    // An event box paints a white background over the whole page rectangle.
    GtkWidget* box = gtk_event_box_new();
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    GtkWidget* label = gtk_label_new(nullptr);
    // Cutting works on the plain text, before escaping adds entities.
    const std::string shown = CutShownText(text);
    g_autofree gchar* escaped = g_markup_escape_text(shown.c_str(), -1);
    g_autofree gchar* markup =
        g_strdup_printf("<span size='large' foreground='#666666'>%s</span>", escaped);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(row, GTK_ALIGN_CENTER);
    const std::array<GtkWidget*, 2> buttons = {gtk_button_new_with_label(firstLabel.c_str()),
                                               gtk_button_new_with_label(secondLabel.c_str())};
    for (GtkWidget* button : buttons) gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(box), column);
    // The wrapper holds one reference; adding the provider to the style context keeps it alive
    // after this scope.
    const Platform::GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    // The provider belongs to this widget alone; an event box has no CSS name of its own.
    gtk_css_provider_load_from_data(css.get(), "* { background-color: #ffffff; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(box), GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Only the column and its children are shown; showing the box is left to its owner.
    gtk_widget_show_all(column);
    return {box, buttons};
}

}  // namespace Lumoba::UI
