#pragma once
// Remembers when the user last acted in a page (a press of a mouse button or a
// key in the view, or a navigation the engine marks as a user gesture), so that
// a download can tell whether it followed the user's action or the page's own.
#include <webkit2/webkit2.h>

namespace Lumoba::Web {

// How long after the user's action a download still counts as asked for.
inline constexpr gint64 kUserGestureWindowUs = 5 * G_USEC_PER_SEC;

// Watches `view` for the user's presses and gesture navigations.
void WatchUserGestures(WebKitWebView* view);

// While one exists with `inherit` true, every view that starts being watched
// counts as just acted in: a window the user opened from a page (a click on a
// link to a new window) carries that click to its tab.
class InheritedUserGesture {
  public:
    explicit InheritedUserGesture(bool inherit);
    ~InheritedUserGesture();
    InheritedUserGesture(const InheritedUserGesture&) = delete;
    InheritedUserGesture& operator=(const InheritedUserGesture&) = delete;

  private:
    bool previous_;
};
// Marks a user action in `view` now.
void MarkUserGesture(WebKitWebView* view);
// True when the user acted in `view` within the last `windowUs` microseconds.
bool HadRecentUserGesture(WebKitWebView* view, gint64 windowUs = kUserGestureWindowUs);

}  // namespace Lumoba::Web
