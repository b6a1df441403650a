// LumobaUpdate: the updater's window. It closes on SIGTERM or SIGINT and when the
// user closes it.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

namespace {

gboolean Quit_cb(gpointer window) {
    gtk_widget_destroy(GTK_WIDGET(window));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) return 1;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "LumobaUpdate");
    gtk_window_set_default_size(GTK_WINDOW(window), 420, 240);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGTERM, Quit_cb, window);
    g_unix_signal_add(SIGINT, Quit_cb, window);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
