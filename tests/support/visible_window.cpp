#include "tests/support/visible_window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <utility>

namespace Lumoba::Testing {

UI::WindowImplBase* FindVisibleWindow(const std::string& className) {
    GList* all = gtk_window_list_toplevels();
    UI::WindowImplBase* found = nullptr;
    for (GList* l = all; l; l = l->next) {
        auto* w = UI::WindowImplBase::FromGtkWindow(GTK_WINDOW(l->data));
        if (w && w->GetWindowClassName() == className && w->IsWindowVisible()) found = w;
    }
    g_list_free(all);
    return found;
}

void WhenShown(const std::string& className, std::function<void(UI::WindowImplBase&)> action) {
    struct Job {
        std::string cls;
        std::function<void(UI::WindowImplBase&)> action;
        gint64 giveUpAt = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    };
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            if (auto* w = FindVisibleWindow(job->cls)) {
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

}  // namespace Lumoba::Testing
