// Pictor, the screenshot tool of the program folder's bin/. Started without
// arguments: the screen is frozen, the user drags a rectangle (or clicks a
// window to take it whole; Esc cancels), and the picture is saved as PNG in the
// Pictures folder and put on the clipboard. A small notice says where it went.
//
// The process stays alive while it owns the clipboard, so other programs can
// paste the picture, and ends when another program takes the clipboard over or
// after kClipboardKeepSeconds. Exit status: 0 saved, 1 cancelled, 2 failed.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "programs/pictor/overlay.h"
#include "programs/pictor/shot_file.h"

namespace {

using namespace Lumoba::Pictor;

constexpr guint kClipboardKeepSeconds = 600;
constexpr guint kNoticeSeconds = 5;

GMainLoop* g_loop = nullptr;

void clipboard_get_cb(GtkClipboard*, GtkSelectionData* data, guint, gpointer owner) {
    gtk_selection_data_set_pixbuf(data, GDK_PIXBUF(owner));
}

// Another program took the clipboard: nobody can paste from us any more.
void clipboard_clear_cb(GtkClipboard*, gpointer) {
    if (g_loop && g_main_loop_is_running(g_loop)) g_main_loop_quit(g_loop);
}

bool OfferOnClipboard(GdkPixbuf* picture) {
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_image_targets(list, 0, TRUE);
    int count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    bool ok = gtk_clipboard_set_with_owner(clipboard, targets, static_cast<guint>(count),
                                           clipboard_get_cb, clipboard_clear_cb, G_OBJECT(picture));
    if (ok) gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
    return ok;
}

gboolean hide_notice_cb(gpointer notice) {
    gtk_widget_hide(GTK_WIDGET(notice));
    return G_SOURCE_REMOVE;
}

gboolean keep_time_over_cb(gpointer) {
    if (g_main_loop_is_running(g_loop)) g_main_loop_quit(g_loop);
    return G_SOURCE_REMOVE;
}

GtkWidget* ShowNotice(const std::string& text) {
    GtkWidget* notice = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_title(GTK_WINDOW(notice), "Pictor notice");
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_selectable(GTK_LABEL(label), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(notice), 12);
    gtk_container_add(GTK_CONTAINER(notice), label);
    gtk_widget_show_all(notice);
    // Bottom right of the screen, clear of the edge.
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(notice), &width, &height);
    GdkRectangle area{0, 0, 0, 0};
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    gtk_window_move(GTK_WINDOW(notice), area.x + area.width - width - 16,
                    area.y + area.height - height - 16);
    g_timeout_add_seconds(kNoticeSeconds, hide_notice_cb, notice);
    return notice;
}

std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

int main(int argc, char** argv) {
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "Pictor: no display\n");
        return 2;
    }
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                 gdk_window_get_height(root));
    if (!shot) {
        std::fprintf(stderr, "Pictor: the screen cannot be read\n");
        return 2;
    }
    auto rect = PickRectangle(shot);
    if (!rect) {
        g_object_unref(shot);
        return 1;
    }
    GdkPixbuf* picture =
        gdk_pixbuf_new_subpixbuf(shot, rect->x, rect->y, rect->width, rect->height);
    GdkPixbuf* own = gdk_pixbuf_copy(picture);  // independent of the whole-screen image
    g_object_unref(picture);
    g_object_unref(shot);

    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    if (!own || !gdk_pixbuf_save_to_buffer(own, &buffer, &size, "png", &error, nullptr)) {
        std::fprintf(stderr, "Pictor: the picture cannot be encoded: %s\n",
                     error ? error->message : "no memory");
        if (error) g_error_free(error);
        if (own) g_object_unref(own);
        return 2;
    }
    auto folder = PicturesFolder();
    auto saved = SaveScreenshot(folder, LocalNow(), std::string_view(buffer, size));
    g_free(buffer);

    g_loop = g_main_loop_new(nullptr, FALSE);
    bool onClipboard = OfferOnClipboard(own);
    std::string text;
    if (saved) {
        std::printf("saved %s\n", saved->c_str());
        text = "截图已保存到\n" + saved->string();
    } else {
        std::fprintf(stderr, "Pictor: cannot write into %s\n", folder.c_str());
        text = "截图无法保存到\n" + folder.string();
    }
    if (onClipboard) text += "\n并已复制到剪贴板";
    std::fflush(stdout);
    GtkWidget* notice = ShowNotice(text);
    if (onClipboard) {
        g_timeout_add_seconds(kClipboardKeepSeconds, keep_time_over_cb, nullptr);
    } else {
        g_timeout_add_seconds(kNoticeSeconds, keep_time_over_cb, nullptr);
    }
    g_main_loop_run(g_loop);
    gtk_widget_destroy(notice);
    g_main_loop_unref(g_loop);
    g_object_unref(own);
    return saved ? 0 : 2;
}
