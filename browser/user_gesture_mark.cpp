/*
 * Stamps a web view with the monotonic time of the user's last action, kept as object data on the
 * view, and answers whether that stamp is recent. Presses and navigations the engine flags as
 * gestures update the stamp. A scoped InheritedUserGesture makes newly watched views start out
 * stamped.
 */
#include "browser/user_gesture_mark.h"

#include "ui/callback_guard.h"

namespace Lumoba::Web {

namespace {

constexpr const char* kMarkKey = "lumoba-user-gesture-time";
// WatchUserGestures reads this flag. InheritedUserGesture restores its previous value, so nested
// scopes unwind in order.
bool g_inherit = false;  // GTK thread only

gboolean press_cb(GtkWidget* widget, GdkEvent*, gpointer) {
    UI::GuardCallback("press_cb", [widget] { MarkUserGesture(WEBKIT_WEB_VIEW(widget)); });
    // FALSE leaves the press to the view's other handlers.
    return FALSE;
}

gboolean decide_policy_cb(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    UI::GuardCallback("decide_policy_cb", [&] {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            if (action && webkit_navigation_action_is_user_gesture(action)) MarkUserGesture(view);
        }
    });
    return FALSE;  // the decision itself is left to the other handlers
}

}  // namespace

void WatchUserGestures(WebKitWebView* view) {
    g_signal_connect(view, "button-press-event", G_CALLBACK(press_cb), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(press_cb), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy_cb), nullptr);
    if (g_inherit) MarkUserGesture(view);
}

InheritedUserGesture::InheritedUserGesture(bool inherit) : previous_(g_inherit) {
    g_inherit = inherit;
}

InheritedUserGesture::~InheritedUserGesture() { g_inherit = previous_; }

void MarkUserGesture(WebKitWebView* view) {
    auto* when = static_cast<gint64*>(g_object_get_data(G_OBJECT(view), kMarkKey));
    if (!when) {
        when = g_new0(gint64, 1);
        // The stamp lives and dies with the view: g_free releases it when the view's data goes.
        g_object_set_data_full(G_OBJECT(view), kMarkKey, when, g_free);
    }
    *when = g_get_monotonic_time();
}

bool HadRecentUserGesture(WebKitWebView* view, gint64 windowUs) {
    if (!view) return false;
    const auto* when = static_cast<const gint64*>(g_object_get_data(G_OBJECT(view), kMarkKey));
    // A view never stamped gives false. Example: a mark 3 s ago passes the default 5 s window.
    return when && g_get_monotonic_time() - *when <= windowUs;
}

}  // namespace Lumoba::Web
