#pragma once
// The settings every web view of a browser process shares: the engine features
// that the program switches on for its browser processes, mapped to their WebKit
// counterparts (docs/browser-settings.md).
#include <webkit2/webkit2.h>

#include "platform/gobject_ptr.h"

namespace Lumoba::Web {

Platform::GObjectPtr<WebKitSettings> MakeWebViewSettings();

}  // namespace Lumoba::Web
