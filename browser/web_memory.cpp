/*
 * Clears WebKit's cached website data and tells the web processes to free memory. ClearWebCache
 * and ReleaseWebMemory both go through Clear, and cleared_cb only logs Clear's asynchronous
 * result, using the label passed along as user data.
 */
#include "browser/web_memory.h"

#include <malloc.h>

#include "browser/web_extension/memory_messages.h"

namespace Lumoba::Web {

namespace {

void cleared_cb(GObject* manager, GAsyncResult* result, gpointer what) {
    GError* error = nullptr;
    if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result,
                                                 &error)) {
        g_debug("%s cleared", static_cast<const char*>(what));
    } else {
        g_warning("%s not cleared: %s", static_cast<const char*>(what),
                  error ? error->message : "unknown error");
        g_clear_error(&error);
    }
}

// Does nothing when there is no context or no data manager. `what` must outlive the request, which
// holds for the string literals both callers pass.
void Clear(WebKitWebContext* context, WebKitWebsiteDataTypes types, const char* what) {
    if (!context) return;
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context);
    if (!data) return;
    // Time span 0: everything, whatever its age.
    webkit_website_data_manager_clear(data, types, 0, nullptr, cleared_cb, const_cast<char*>(what));
}

}  // namespace

void ClearWebCache(WebKitWebContext* context) {
    Clear(context,
          static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_DISK_CACHE |
                                              WEBKIT_WEBSITE_DATA_MEMORY_CACHE),
          "web cache");
}

void ReleaseWebMemory(WebKitWebContext* context) {
    // Goes to every web process's extension without waiting for an answer; the cache clearing and
    // the heap trim below run at once.
    if (context)
        webkit_web_context_send_message_to_all_extensions(
            context, webkit_user_message_new(Memory::kReleaseMessage, nullptr));
    // The memory cache holds the pages' decoded images and parsed resources.
    Clear(context, WEBKIT_WEBSITE_DATA_MEMORY_CACHE, "memory cache");
    ::malloc_trim(0);
    g_debug("memory released");
}

}  // namespace Lumoba::Web
