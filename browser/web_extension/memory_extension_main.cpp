// Memory release inside WebKit's web process: on kReleaseMessage from the tab
// process, a full garbage collection of the process's script heap (one heap serves
// every page of the process, so one page's context reaches all of it), then the C
// allocator's free pages go back to the system.
#include <JavaScriptCore/JSBase.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

#include "browser/web_extension/memory_messages.h"

namespace {

using Lumoba::Web::Memory::kReleaseMessage;

// The pages of the process, held weakly: the engine owns them.
struct PageList {
    GSList* refs = nullptr;  // GWeakRef* each
};

void page_created_cb(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
    auto* pages = static_cast<PageList*>(data);
    auto* ref = g_new0(GWeakRef, 1);
    g_weak_ref_init(ref, page);
    pages->refs = g_slist_prepend(pages->refs, ref);
}

// Any page still alive, referenced; nullptr when there is none. Dead entries go.
WebKitWebPage* AnyLivePage(PageList* pages) {
    WebKitWebPage* found = nullptr;
    for (GSList* it = pages->refs; it;) {
        GSList* next = it->next;
        auto* ref = static_cast<GWeakRef*>(it->data);
        auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(ref));
        if (!page) {
            g_weak_ref_clear(ref);
            g_free(ref);
            pages->refs = g_slist_delete_link(pages->refs, it);
        } else if (!found) {
            found = page;
        } else {
            g_object_unref(page);
        }
        it = next;
    }
    return found;
}

gboolean user_message_received_cb(WebKitWebExtension*, WebKitUserMessage* message, gpointer data) {
    if (g_strcmp0(webkit_user_message_get_name(message), kReleaseMessage) != 0) return FALSE;
    if (WebKitWebPage* page = AnyLivePage(static_cast<PageList*>(data))) {
        // The script engine's C interface is the one that collects on request; its
        // context is reached through calls the engine keeps for it.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        WebKitFrame* frame = webkit_web_page_get_main_frame(page);
        JSGlobalContextRef context =
            frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
        G_GNUC_END_IGNORE_DEPRECATIONS
        if (context) JSGarbageCollect(context);
        g_object_unref(page);
    }
    ::malloc_trim(0);
    return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* /*userData*/) {
    // One list per web process, alive as long as the process.
    auto* pages = new PageList;
    g_signal_connect(extension, "page-created", G_CALLBACK(page_created_cb), pages);
    g_signal_connect(extension, "user-message-received", G_CALLBACK(user_message_received_cb),
                     pages);
}
