#include "browser/web_view_settings.h"

namespace Lumoba::Web {

Platform::GObjectPtr<WebKitSettings> MakeWebViewSettings() {
    Platform::GObjectPtr<WebKitSettings> settings(webkit_settings_new_with_settings(
        // Images, video and background sound load (the download-control defaults).
        "auto-load-images", TRUE, "enable-media", TRUE, "enable-webaudio", TRUE,
        // Local-machine lockdown: pages from files get no wider access.
        "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
        // Every new window a page asks for reaches the "create" handling, which opens
        // only those the user's click asked for (browser/popup_guard.h) and counts
        // the others, so the user can be told.
        "javascript-can-open-windows-automatically", TRUE, "enable-webgl", TRUE,
        // Page zoom scales the whole document, not only text.
        "zoom-text-only", FALSE,
        // Back and forward keep pages alive, as the tab's history expects.
        "enable-page-cache", TRUE, "enable-developer-extras", FALSE, nullptr));
    return settings;
}

}  // namespace Lumoba::Web
