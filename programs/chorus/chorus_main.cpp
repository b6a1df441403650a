// Chorus, the automatic chat sender of the program folder's bin/. Started without
// arguments: a small window with the chat text, the interval in seconds and
// start/stop. While running it types the text and Enter into the window that has
// the keyboard focus, every interval, until stopped, the text is emptied, the
// window is closed or the process gets SIGTERM/SIGINT. It never types into its
// own window. Progress lines on the standard output: "started", "sent N",
// "refused: ...", "stopped". Exit status: 0, or 2 without a usable display.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "programs/chorus/chat_sender.h"
#include "programs/chorus/chat_text.h"
#include "programs/chorus/x_typist.h"
#include "ui/callback_guard.h"

namespace {

using namespace Lumoba::Chorus;

constexpr int kDefaultIntervalSeconds = 10;

struct Widgets {
    GtkWidget* window = nullptr;
    GtkWidget* text = nullptr;
    GtkWidget* interval = nullptr;
    GtkWidget* button = nullptr;
    GtkWidget* status = nullptr;
};

Widgets g_widgets;
std::unique_ptr<ChatSender> g_sender;

void ShowRunning(bool running) {
    gtk_button_set_label(GTK_BUTTON(g_widgets.button), running ? "停止" : "开始");
}

void button_clicked_cb(GtkButton*, gpointer) {
    Lumoba::UI::GuardCallback("button_clicked_cb", [] {
        if (!g_sender) return;
        if (g_sender->running()) {
            g_sender->Stop();
        } else {
            g_sender->Start();
        }
        ShowRunning(g_sender->running());
    });
}

gboolean quit_cb(gpointer) {
    if (gtk_main_level() > 0) gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

gboolean delete_event_cb(GtkWidget*, GdkEvent*, gpointer) {
    quit_cb(nullptr);
    return TRUE;  // destroyed after the loop, when the sender is gone
}

void BuildWindow() {
    Widgets& w = g_widgets;
    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w.window), "自动喊话");
    gtk_window_set_resizable(GTK_WINDOW(w.window), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(w.window), 12);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_container_add(GTK_CONTAINER(w.window), grid);

    GtkWidget* textLabel = gtk_label_new("喊话内容");
    gtk_widget_set_halign(textLabel, GTK_ALIGN_END);
    w.text = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(w.text), 32);
    gtk_entry_set_max_length(GTK_ENTRY(w.text), 500);
    gtk_grid_attach(GTK_GRID(grid), textLabel, 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), w.text, 1, 0, 2, 1);

    GtkWidget* intervalLabel = gtk_label_new("间隔（秒）");
    gtk_widget_set_halign(intervalLabel, GTK_ALIGN_END);
    w.interval = gtk_spin_button_new_with_range(kMinIntervalSeconds, kMaxIntervalSeconds, 1);
    gtk_spin_button_set_digits(GTK_SPIN_BUTTON(w.interval), 0);
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(w.interval), TRUE);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(w.interval), kDefaultIntervalSeconds);
    w.button = gtk_button_new_with_label("开始");
    gtk_grid_attach(GTK_GRID(grid), intervalLabel, 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), w.interval, 1, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), w.button, 2, 1, 1, 1);

    w.status = gtk_label_new("输入内容和间隔，点击开始后把键盘焦点交给游戏窗口");
    gtk_label_set_xalign(GTK_LABEL(w.status), 0);
    gtk_grid_attach(GTK_GRID(grid), w.status, 0, 2, 3, 1);

    g_signal_connect(w.button, "clicked", G_CALLBACK(button_clicked_cb), nullptr);
    g_signal_connect(w.window, "delete-event", G_CALLBACK(delete_event_cb), nullptr);
    gtk_widget_show_all(w.window);
}

}  // namespace

int main(int argc, char** argv) {
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "Chorus: no display\n");
        return 2;
    }
    XTypist typist(gdk_display_get_name(gdk_display_get_default()));
    if (!typist.usable()) {
        std::fprintf(stderr, "Chorus: the display cannot take typed keys (no XTEST)\n");
        return 2;
    }
    g_unix_signal_add(SIGTERM, quit_cb, nullptr);
    g_unix_signal_add(SIGINT, quit_cb, nullptr);
    BuildWindow();

    ChatSender::Hooks hooks;
    hooks.text = [] { return std::string(gtk_entry_get_text(GTK_ENTRY(g_widgets.text))); };
    hooks.intervalSeconds = [] {
        return ClampInterval(gtk_spin_button_get_value(GTK_SPIN_BUTTON(g_widgets.interval)));
    };
    hooks.status = [](const std::string& text) {
        gtk_label_set_text(GTK_LABEL(g_widgets.status), text.c_str());
    };
    hooks.stopped = [] { ShowRunning(false); };
    const Window own = gdk_x11_window_get_xid(gtk_widget_get_window(g_widgets.window));
    g_sender = std::make_unique<ChatSender>(typist, own, std::move(hooks));

    gtk_main();
    g_sender.reset();  // stops the sending and gives the spare key back
    gtk_widget_destroy(g_widgets.window);
    return 0;
}
