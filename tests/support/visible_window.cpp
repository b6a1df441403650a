/*
 * Locates the top-level GTK windows that belong to skinned windows and acts on them.
 * FindVisibleWindow scans the toplevel list. WhenShown polls it from a 50 ms timer, so the poll
 * also runs inside a nested modal loop, and then runs the action once. ShownWindowSize polls the
 * geometry the display server reports, through RunUntil.
 */
#include "tests/support/visible_window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <utility>

#include "tests/support/main_loop_wait.h"

namespace Lumoba::Testing {

UI::WindowImplBase* FindVisibleWindow(const std::string& className) {
    GList* all = gtk_window_list_toplevels();
    UI::WindowImplBase* found = nullptr;
    for (GList* l = all; l; l = l->next) {
        // Windows with no skinned window behind them give null and are skipped; a later match
        // overwrites an earlier one, so the last visible one in the list wins.
        auto* w = UI::WindowImplBase::FromGtkWindow(GTK_WINDOW(l->data));
        if (w && w->GetWindowClassName() == className && w->IsWindowVisible()) found = w;
    }
    // Only the list is freed; its windows are untouched.
    g_list_free(all);
    return found;
}

void WhenShown(const std::string& className, std::function<void(UI::WindowImplBase&)> action) {
    struct Job {
        std::string cls;
        std::function<void(UI::WindowImplBase&)> action;
        // The 30 s deadline is fixed when WhenShown builds the job, not on the first timer tick.
        gint64 giveUpAt = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    };
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            if (auto* w = FindVisibleWindow(job->cls)) {
                // The job is deleted after the action on both removal paths, so it is still valid
                // while the action runs.
                job->action(*w);
                delete job;
                return G_SOURCE_REMOVE;
            }
            if (g_get_monotonic_time() > job->giveUpAt) {
                ADD_FAILURE() << "window " << job->cls << " never showed";
                delete job;
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        new Job{className, std::move(action)});
}

std::optional<UI::Size> ShownWindowSize(const UI::WindowImplBase& window, UI::Size expected,
                                        int ms) {
    // Holds the last size seen, so a timeout returns that size rather than `expected`; it stays
    // empty while the window is never viewable.
    std::optional<UI::Size> seen;
    RunUntil(
        [&] {
            GtkWindow* gtk = window.GetGtkWindow();
            GdkWindow* x = gtk ? gtk_widget_get_window(GTK_WIDGET(gtk)) : nullptr;
            if (!x || !gdk_window_is_viewable(x)) return false;
            int left = 0, top = 0, width = 0, height = 0;
            gdk_window_get_geometry(x, &left, &top, &width, &height);  // asks the X server
            seen = UI::Size{width, height};
            return *seen == expected;
        },
        ms);
    return seen;
}

}  // namespace Lumoba::Testing
