#pragma once
// The cleaning a tab process does for the toolbar's 清理缓存 and 清理内存, on the
// web context of its pages (shared with every tab process through the data
// folders).
#include <webkit2/webkit2.h>

namespace Lumoba::Web {

// Clears the disk cache and the memory cache of `context`; cookies, local
// storage and the other website data stay. Asynchronous: the result is logged.
void ClearWebCache(WebKitWebContext* context);

// Asks the web processes of `context` to collect their scripts' garbage and to
// drop the decoded resources of their memory caches, and returns this process's
// free heap pages to the system.
void ReleaseWebMemory(WebKitWebContext* context);

}  // namespace Lumoba::Web
