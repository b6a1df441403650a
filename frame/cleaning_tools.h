#pragma once
// The toolbar's 清理缓存 and 清理内存. Each asks first (a modal prompt) and does
// nothing on Cancel. The work in the tab processes is asked of every tab's web
// window with a posted message, so no tab that does not answer holds the window.
#include <gtk/gtk.h>

#include <functional>

#include "platform/window_types.h"

namespace Lumoba::Frame {

// Posts a message without payload to the web window of every tab.
using PostToTabs = std::function<void(Platform::UINT message)>;

// On OK: every tab process clears its disk and memory caches (cookies and local
// storage stay), then the notice says so.
void ClearCacheAfterQuestion(GtkWindow* owner, const PostToTabs& postToTabs);

// On OK: every tab process collects its scripts' garbage, drops the decoded
// resources of its memory cache and returns free heap pages; this process returns
// its own. A moment later the notice says how much the summed PSS of this
// program's processes went down.
void CleanMemoryAfterQuestion(GtkWindow* owner, const PostToTabs& postToTabs);

}  // namespace Lumoba::Frame
