#include "browser/hung_page_watch.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "browser/main_context_post.h"

namespace Lumoba::Web {

namespace {

struct Watched {
    WebKitWebView* view = nullptr;  // touched on the GTK thread only
    gulong handler = 0;
    std::shared_ptr<std::atomic<bool>> hung = std::make_shared<std::atomic<bool>>(false);
};

struct State {
    std::mutex lock;  // guards `watched` lookups of `hung` from the watchdog thread
    std::map<Platform::HWND, Watched> watched;
    HungPageWatch::Confirm confirm;
    std::atomic<bool> shutdown{false};
};

State& TheState() {
    static State state;
    return state;
}

// Runs `work` on the GTK thread and waits for it; false when the GTK loop ended
// before it ran or finished.
bool RunOnGtkThread(std::function<void(std::function<void()> done)> work) {
    struct Call {
        std::mutex lock;
        std::condition_variable cv;
        bool done = false;
        std::function<void(std::function<void()>)> work;
    };
    auto call = std::make_shared<Call>();
    call->work = std::move(work);
    auto* held = new std::shared_ptr<Call>(call);
    PostToMainContext(
        g_main_context_default(),
        [](gpointer data) -> gboolean {
            auto c = *static_cast<std::shared_ptr<Call>*>(data);
            c->work([c] {
                std::lock_guard guard(c->lock);
                c->done = true;
                c->cv.notify_all();
            });
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<Call>*>(data); });
    std::unique_lock guard(call->lock);
    while (!call->done) {
        if (TheState().shutdown) return false;
        call->cv.wait_for(guard, std::chrono::milliseconds(100));
    }
    return true;
}

bool AskUser() {
    // Non-modal, so the GTK loop keeps serving the other tabs meanwhile.
    auto answer = std::make_shared<std::atomic<bool>>(false);
    const bool answered = RunOnGtkThread([answer](std::function<void()> done) {
        GtkWidget* dialog =
            gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                   GTK_BUTTONS_OK_CANCEL, "%s", "假死了");
        struct Reply {
            std::shared_ptr<std::atomic<bool>> answer;
            std::function<void()> done;
        };
        g_signal_connect_data(
            dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                auto* reply = static_cast<Reply*>(data);
                *reply->answer = response == GTK_RESPONSE_OK;
                reply->done();
                gtk_widget_destroy(GTK_WIDGET(d));
            }),
            new Reply{answer, std::move(done)},
            [](gpointer data, GClosure*) { delete static_cast<Reply*>(data); }, GConnectFlags(0));
        gtk_widget_show(dialog);
    });
    return answered && *answer;
}

void responsive_cb(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* hung = static_cast<std::atomic<bool>*>(data);
    *hung = !webkit_web_view_get_is_web_process_responsive(view);
}

}  // namespace

void HungPageWatch::Install(Confirm confirm) {
    State& state = TheState();
    state.shutdown = false;
    state.confirm = std::move(confirm);
    App::_Core_PreventDisater::Hooks hooks;
    hooks.isHung = [](const App::WatchEntry& entry) {
        State& s = TheState();
        std::lock_guard guard(s.lock);
        auto it = s.watched.find(entry.window);
        return it != s.watched.end() && it->second.hung->load();
    };
    hooks.confirm = [](const App::WatchEntry& entry) {
        State& s = TheState();
        if (!s.confirm) return AskUser();
        auto answer = std::make_shared<std::atomic<bool>>(false);
        const bool ran = RunOnGtkThread([entry, answer](std::function<void()> done) {
            *answer = TheState().confirm(entry);
            done();
        });
        return ran && *answer;
    };
    hooks.terminate = [](const App::WatchEntry& entry) {
        RunOnGtkThread([window = entry.window](std::function<void()> done) {
            State& s = TheState();
            WebKitWebView* view = nullptr;
            {
                std::lock_guard guard(s.lock);
                if (auto it = s.watched.find(window); it != s.watched.end()) {
                    view = it->second.view;
                    *it->second.hung = false;
                }
            }
            if (view) webkit_web_view_terminate_web_process(view);
            done();
        });
        return false;  // the window stays, and so does its web thread
    };
    App::_Core_PreventDisater::GetInstance()->SetHooks(std::move(hooks));
}

void HungPageWatch::Shutdown() { TheState().shutdown = true; }

void HungPageWatch::Add(Platform::HWND window, int tabId, std::uint64_t thread, WebKitWebView* view,
                        const std::string& text) {
    State& state = TheState();
    Watched watched;
    watched.view = view;
    watched.handler = g_signal_connect(view, "notify::is-web-process-responsive",
                                       G_CALLBACK(responsive_cb), watched.hung.get());
    {
        std::lock_guard guard(state.lock);
        state.watched[window] = watched;
    }
    App::WatchEntry entry;
    entry.tabId = tabId;
    entry.thread = thread;
    entry.text = text;
    entry.window = window;
    App::_Core_PreventDisater::GetInstance()->AddWatch(std::move(entry));
}

void HungPageWatch::Remove(Platform::HWND window) {
    State& state = TheState();
    std::lock_guard guard(state.lock);
    auto it = state.watched.find(window);
    if (it == state.watched.end()) return;
    if (it->second.view) g_signal_handler_disconnect(it->second.view, it->second.handler);
    state.watched.erase(it);
}

}  // namespace Lumoba::Web
