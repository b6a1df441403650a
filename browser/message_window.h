#pragma once
// The messages and invitations window of a browser process: a page of the
// service in a window of its own (the "MyWeb" control of the window is filled
// with a web view of the process's web context, so the page has the same
// script bridge as the tabs). Opened for a signed-in user only: otherwise the
// frame is asked to show its login dialog instead.
#include <webkit2/webkit2.h>

#include <string>

#include "platform/window_types.h"

namespace Lumoba::Web {

// How long the frame is given to say whether somebody is signed in.
inline constexpr Platform::UINT kSignedInQueryTimeoutMs = 1000;

// Shows the window with `url` (created on first use, shown again later), when the
// frame answers that a user is signed in; otherwise posts the frame its
// show-login message. Call on the GTK thread.
void ShowMessageWindow(WebKitWebContext* context, WebKitSettings* settings, Platform::HWND frame,
                       const std::string& url);

}  // namespace Lumoba::Web
