/*
 * Drives a WebKitWebView from the test thread by spinning the default GLib main context until a
 * condition holds. The constructor builds a web context carrying the script bridge and a content
 * manager with an "echo" reply handler, and places a view using both inside an offscreen window.
 * Load and RunWith each start an asynchronous WebKit operation whose callback writes into a wait
 * record, then call SpinUntil on that record. Because the loop runs on this thread, the recording
 * frame's window also gets its messages answered during the wait.
 */
#include "web_view_harness.h"

#include <memory>
#include <optional>

namespace Lumoba::Test {

namespace {

// Replies with the very value the page sent and returns TRUE to mark the message as handled.
gboolean echo_cb(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer) {
    webkit_script_message_reply_return_value(reply, value);
    return TRUE;
}

struct LoadWait {
    bool finished = false;
    bool failed = false;
};

void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<LoadWait*>(data)->finished = true;
}

// Returns FALSE so other handlers still run; since finished is also reached here, Load checks
// failed separately.
gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    static_cast<LoadWait*>(data)->failed = true;
    return FALSE;
}

// The answer of one script call. The engine's callback holds a share of it, so an
// answer that comes after the caller gave up writes into live memory.
struct RunWait {
    std::optional<std::string> result;
};
using SharedRunWait = std::shared_ptr<RunWait>;

void run_done_cb(GObject* source, GAsyncResult* res, gpointer data) {
    // Takes back the heap-held share created in RunWith, so it is freed on every path out of this
    // callback, the early return included.
    const std::unique_ptr<SharedRunWait> wait(static_cast<SharedRunWait*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
    // A thrown exception or a cancelled call comes back as a null value with an error set.
    if (!value) {
        (*wait)->result = std::string("EXCEPTION: ") + (error ? error->message : "?");
        g_clear_error(&error);
        return;
    }
    char* text = jsc_value_to_string(value);
    (*wait)->result = text ? text : "";
    g_free(text);
    g_object_unref(value);
}

}  // namespace

bool SpinUntil(const std::function<bool()>& done, int timeoutMs) {
    bool timedOut = false;
    // Blocking iterations wake on every event, so a message for the frame window is
    // answered at once; the timeout source ends the wait.
    const guint timer = g_timeout_add(
        static_cast<guint>(timeoutMs),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!done() && !timedOut) g_main_context_iteration(nullptr, TRUE);
    // A fired timer already removed itself by returning G_SOURCE_REMOVE, so it is removed here
    // only when it has not fired.
    if (!timedOut) g_source_remove(timer);
    // done() is asked again, so a condition met in the last iteration counts even when the timer
    // fired in the same pass.
    return done();
}

std::string BuiltExtensionsFolder() { return LUMOBA_BINARY_DIR "/LumobaBox/web-extensions"; }

WebViewHarness::WebViewHarness(const Web::ScriptBridgeConfig& config) {
    context_ = webkit_web_context_new();
    Web::ConfigureScriptBridge(context_, config);
    content_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, "echo",
                                                                           nullptr);
    g_signal_connect(content_, "script-message-with-reply-received::echo", G_CALLBACK(echo_cb),
                     nullptr);
    // The view is built on this context and content manager, so it gets the bridge configuration
    // and the echo handler.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "user-content-manager", content_, nullptr));
    window_ = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 300);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
}

WebViewHarness::~WebViewHarness() {
    // Destroying the window also destroys the view it holds; then the references from the two _new
    // calls are dropped.
    gtk_widget_destroy(window_);
    g_object_unref(content_);
    g_object_unref(context_);
}

bool WebViewHarness::Load(const std::string& url) {
    LoadWait wait;
    gulong changed = g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), &wait);
    gulong failed = g_signal_connect(view_, "load-failed", G_CALLBACK(load_failed_cb), &wait);
    webkit_web_view_load_uri(view_, url.c_str());
    // Waits at most 20 s. The wait record lives on this stack, so both handlers are disconnected
    // before it goes out of scope.
    SpinUntil([&] { return wait.finished; }, 20000);
    g_signal_handler_disconnect(view_, changed);
    g_signal_handler_disconnect(view_, failed);
    return wait.finished && !wait.failed;
}

std::string WebViewHarness::Run(const std::string& body, int timeoutMs) {
    return RunWith(body, nullptr, timeoutMs);
}

std::string WebViewHarness::RunWith(const std::string& body, GVariant* arguments, int timeoutMs) {
    const auto wait = std::make_shared<RunWait>();
    GCancellable* cancellable = g_cancellable_new();
    // The callback gets its own share of wait, so an answer arriving after a timeout writes into
    // memory that still exists.
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, arguments, nullptr,
                                                   nullptr, cancellable, run_done_cb,
                                                   new SharedRunWait(wait));
    const bool answered = SpinUntil([&] { return wait->result.has_value(); }, timeoutMs);
    // Cancelling makes the pending call finish through run_done_cb with an error instead of a
    // value.
    if (!answered) g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    // On a timeout the caller gets the literal text TIMEOUT, which no "EXCEPTION: " answer can
    // equal.
    return answered ? *wait->result : "TIMEOUT";
}

}  // namespace Lumoba::Test
