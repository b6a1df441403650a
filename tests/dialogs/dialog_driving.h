#pragma once
// Driving a skinned dialog as a user would: clicking a shown button and pressing
// Enter in the window.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "ui/container.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Testing {

// Clicks the visible control of that name (on the page being shown).
inline void Click(UI::WindowImplBase& w, const std::string& name) {
    UI::Control* c = w.FindControl(name);
    ASSERT_NE(c, nullptr) << name;
    std::function<UI::Control*(UI::Control*)> visible = [&](UI::Control* at) -> UI::Control* {
        if (!at || !at->IsVisible()) return nullptr;
        if (at->GetName() == name) return at;
        if (auto* box = dynamic_cast<UI::Container*>(at))
            for (int i = 0; i < box->GetCount(); ++i)
                if (auto* hit = visible(box->GetItemAt(i))) return hit;
        return nullptr;
    };
    UI::Control* shown = visible(w.GetRoot());
    ASSERT_NE(shown, nullptr) << name << " is not visible";
    shown->Activate();
}

// Presses Enter in the window through GTK's own key path.
inline void PressEnter(UI::WindowImplBase& w) {
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(w.GetGtkWindow()))));
    ev->key.keyval = GDK_KEY_Return;
    ev->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(
        ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(w.GetGtkWindow()), ev);
    gdk_event_free(ev);
}

}  // namespace Lumoba::Testing
