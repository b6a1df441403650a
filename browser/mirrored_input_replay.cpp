/*
 * Turns mirrored window messages into synthetic GDK pointer and key events and hands them straight
 * to the view with gtk_widget_event. ReplayMirroredInput needs a realized view and then
 * dispatches: mouse messages go to ReplayPointer, which decodes the packed page coordinates.
 * Characters go to ReplayCharacter, which maps the code to a keyval and looks up a matching
 * hardware key. Every event comes from NewEvent, which references the window, marks the event as
 * sent and sets both devices from the display's default seat.
 */
#include "browser/mirrored_input_replay.h"

#include <gdk/gdkkeysyms.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/message_table.h"
#include "platform/protocol.h"

namespace Lumoba::Web {

using namespace Platform;
namespace P = Protocol;

namespace {

struct EventFree {
    void operator()(GdkEvent* e) const { gdk_event_free(e); }
};
using EventPtr = std::unique_ptr<GdkEvent, EventFree>;

// Milliseconds of the monotonic clock: the engine compares the times of
// successive events (click counting), so they must advance.
guint32 EventTime() { return static_cast<guint32>(g_get_monotonic_time() / 1000); }

EventPtr NewEvent(GdkEventType type, GdkWindow* window, GdkDevice* device) {
    EventPtr event(gdk_event_new(type));
    // The event holds its own window reference, which gdk_event_free drops along with a key
    // event's string.
    event->any.window = GDK_WINDOW(g_object_ref(window));
    event->any.send_event = TRUE;
    gdk_event_set_device(event.get(), device);
    gdk_event_set_source_device(event.get(), device);
    return event;
}

bool ReplayPointer(GtkWidget* view, GdkWindow* window, UINT msg, WPARAM wParam, LPARAM lParam) {
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(view)));
    if (!pointer) return false;
    // lParam packs x in the low and y in the high 16 bits. The int16 casts keep negative
    // coordinates, so 0xFFFF becomes -1 rather than 65535.
    const double x = static_cast<std::int16_t>(LOWORD(static_cast<std::uint64_t>(lParam)));
    const double y = static_cast<std::int16_t>(HIWORD(static_cast<std::uint64_t>(lParam)));
    int originX = 0, originY = 0;
    // The root coordinates add the window's screen origin: with the origin at 100,50, the view
    // point 10,20 lies at 110,70.
    gdk_window_get_origin(window, &originX, &originY);
    EventPtr event;
    if (msg == P::kWmMouseMove) {
        event = NewEvent(GDK_MOTION_NOTIFY, window, pointer);
        auto& m = event->motion;
        m.time = EventTime();
        m.x = x;
        m.y = y;
        m.x_root = originX + x;
        m.y_root = originY + y;
        // GDK state gives the buttons held before the event, so a motion with the left button down
        // carries BUTTON1.
        m.state = (wParam & P::kMkLButton) ? GDK_BUTTON1_MASK : 0;
    } else {
        const bool release = msg == P::kWmLButtonUp;
        // Down and double-click messages both become a press; only an up message becomes a
        // release.
        event = NewEvent(release ? GDK_BUTTON_RELEASE : GDK_BUTTON_PRESS, window, pointer);
        auto& b = event->button;
        b.time = EventTime();
        b.x = x;
        b.y = y;
        b.x_root = originX + x;
        b.y_root = originY + y;
        b.button = 1;
        // A press starts with no button held, while a release still reports button 1, since the
        // state is taken before the event.
        b.state = release ? GDK_BUTTON1_MASK : 0;
    }
    gtk_widget_event(view, event.get());
    return true;
}

bool ReplayCharacter(GtkWidget* view, GdkWindow* window, WPARAM character) {
    guint keyval = 0;
    // Backspace, tab, carriage return and escape have their own keyvals; every other control code
    // below 0x20 is refused.
    switch (character) {
        case 8:
            keyval = GDK_KEY_BackSpace;
            break;
        case 9:
            keyval = GDK_KEY_Tab;
            break;
        case 13:
            keyval = GDK_KEY_Return;
            break;
        case 27:
            keyval = GDK_KEY_Escape;
            break;
        default:
            // Codes beyond U+10FFFF and UTF-16 surrogate halves are not characters and are refused
            // too.
            if (character < 0x20 || character > 0x10FFFF ||
                (character >= 0xD800 && character < 0xE000))
                return false;
            keyval = gdk_unicode_to_keyval(static_cast<guint32>(character));
    }
    GdkDevice* keyboard =
        gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(view)));
    if (!keyboard) return false;
    // The key that types it on this keyboard, when there is one (the engine and
    // the input method look at the hardware key and the level).
    guint16 keycode = 0;
    guint state = 0;
    guint8 group = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // Only the first matching key is used; a character at level 1 of that key needs Shift, which
    // the state then carries.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(view)),
                                          keyval, &keys, &count) &&
        count > 0) {
        keycode = static_cast<guint16>(keys[0].keycode);
        group = static_cast<guint8>(keys[0].group);
        if (keys[0].level == 1) state |= GDK_SHIFT_MASK;
    }
    g_free(keys);
    const gunichar text = gdk_keyval_to_unicode(keyval);
    char utf8[8] = {};
    // Keys such as Return get an empty string; printable characters carry their UTF-8 bytes, at
    // most four plus the terminator in the eight-byte buffer.
    if (text >= 0x20) g_unichar_to_utf8(text, utf8);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        EventPtr event = NewEvent(type, window, keyboard);
        auto& k = event->key;
        k.time = EventTime();
        k.keyval = keyval;
        k.state = state;
        k.hardware_keycode = keycode;
        k.group = group;
        k.string = g_strdup(utf8);
        k.length = static_cast<gint>(std::strlen(utf8));
        gtk_widget_event(view, event.get());
    }
    return true;
}

}  // namespace

bool ReplayMirroredInput(GtkWidget* view, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!view) return false;
    GdkWindow* window = gtk_widget_get_window(view);
    if (!window) return false;
    switch (msg) {
        case P::kWmMouseMove:
        case P::kWmLButtonDown:
        case P::kWmLButtonUp:
        case P::kWmLButtonDblClk:
            return ReplayPointer(view, window, msg, wParam, lParam);
        case P::kWmChar:
            return ReplayCharacter(view, window, wParam);
        default:
            return false;
    }
}

}  // namespace Lumoba::Web
