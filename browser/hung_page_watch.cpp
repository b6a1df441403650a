#include "browser/hung_page_watch.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "browser/main_context_post.h"
#include "ui/callback_guard.h"
#include "ui/notice_panel.h"

namespace Lumoba::Web {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// What the watchdog thread and the GTK thread share about one view.
struct Watch {
    std::atomic<bool> hung{false};
    std::atomic<std::int64_t> hungSinceMs{0};  // start of the unresponsive spell
    // GTK thread only: the question over the page and how to end it.
    WebKitWebView* view = nullptr;
    GtkWidget* panel = nullptr;
    std::function<void(bool ok)> finish;
};

struct Watched {
    gulong handler = 0;
    std::shared_ptr<Watch> watch = std::make_shared<Watch>();
};

struct State {
    std::mutex lock;  // guards `watched` lookups from the watchdog thread
    std::map<Platform::HWND, Watched> watched;
    HungPageWatch::Confirm confirm;
    std::chrono::milliseconds askAfter = HungPageWatch::kAskAfter;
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
            auto finish = [c] {
                std::lock_guard guard(c->lock);
                c->done = true;
                c->cv.notify_all();
            };
            // Work that failed still releases the thread waiting for it.
            if (!UI::GuardCallback("RunOnGtkThread work", [&] { c->work(finish); })) finish();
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

std::shared_ptr<Watch> FindWatch(Platform::HWND window) {
    State& s = TheState();
    std::lock_guard guard(s.lock);
    auto it = s.watched.find(window);
    return it == s.watched.end() ? nullptr : it->second.watch;
}

// Ends the question over the page, if one is open (GTK thread).
void EndQuestion(Watch& w, bool ok) {
    auto finish = std::exchange(w.finish, nullptr);
    if (GtkWidget* panel = std::exchange(w.panel, nullptr)) gtk_widget_destroy(panel);
    if (finish) finish(ok);
}

// The page's window may go with the question open: the watchdog is released.
void panel_destroyed_cb(GtkWidget*, gpointer data) {
    UI::GuardCallback("panel_destroyed_cb", [data] {
        auto* w = static_cast<Watch*>(data);
        w->panel = nullptr;
        if (auto finish = std::exchange(w->finish, nullptr)) finish(false);
    });
}

void panel_button_cb(GtkButton* button, gpointer data) {
    UI::GuardCallback("panel_button_cb", [button, data] {
        auto* w = static_cast<Watch*>(data);
        const bool ok = g_object_get_data(G_OBJECT(button), "lumoba-ok") != nullptr;
        // Cancel waits: the page gets another full spell before it is asked again.
        if (!ok) w->hungSinceMs = NowMs();
        EndQuestion(*w, ok);
    });
}

// The question as a panel over the page, drawn like the page notices of the frame.
GtkWidget* MakePanel(Watch* w) {
    const UI::NoticePanel panel = UI::MakeNoticePanel("假死了", "确定", "取消");
    g_object_set_data(G_OBJECT(panel.buttons[0]), "lumoba-ok", GINT_TO_POINTER(1));
    for (GtkWidget* button : panel.buttons)
        g_signal_connect(button, "clicked", G_CALLBACK(panel_button_cb), w);
    return panel.box;
}

// Asks in the page of `window`; false (wait) when there is no page to ask in, the
// page answered again meanwhile, or the process is ending.
bool AskUser(Platform::HWND window) {
    auto answer = std::make_shared<std::atomic<bool>>(false);
    const bool answered = RunOnGtkThread([window, answer](std::function<void()> done) {
        auto w = FindWatch(window);
        GtkWidget* parent = w && w->view ? gtk_widget_get_parent(GTK_WIDGET(w->view)) : nullptr;
        if (!w || !w->hung || !parent || !GTK_IS_OVERLAY(parent)) {
            done();
            return;
        }
        EndQuestion(*w, false);
        g_message("page of window %#llx stays unresponsive; asking in the page",
                  static_cast<unsigned long long>(window));
        w->panel = MakePanel(w.get());
        // The watch outlives the panel: Remove ends the question first.
        w->finish = [answer, done](bool ok) {
            *answer = ok;
            done();
        };
        g_signal_connect(w->panel, "destroy", G_CALLBACK(panel_destroyed_cb), w.get());
        gtk_overlay_add_overlay(GTK_OVERLAY(parent), w->panel);
        gtk_widget_show_all(w->panel);
    });
    return answered && *answer;
}

void responsive_cb(WebKitWebView* view, GParamSpec*, gpointer data) {
    UI::GuardCallback("responsive_cb", [view, data] {
        auto* w = static_cast<Watch*>(data);
        const bool hung = !webkit_web_view_get_is_web_process_responsive(view);
        if (hung && !w->hung) w->hungSinceMs = NowMs();
        w->hung = hung;
        // A page that answers again needs no question.
        if (!hung) EndQuestion(*w, false);
    });
}

}  // namespace

void HungPageWatch::Install(Confirm confirm, std::chrono::milliseconds askAfter) {
    State& state = TheState();
    state.shutdown = false;
    state.confirm = std::move(confirm);
    state.askAfter = askAfter;
    App::_Core_PreventDisater::Hooks hooks;
    hooks.isHung = [](const App::WatchEntry& entry) {
        auto w = FindWatch(entry.window);
        // Only a sustained spell counts; a page under load recovers sooner.
        return w && w->hung && NowMs() - w->hungSinceMs >= TheState().askAfter.count();
    };
    hooks.confirm = [](const App::WatchEntry& entry) {
        State& s = TheState();
        if (!s.confirm) return AskUser(entry.window);
        auto answer = std::make_shared<std::atomic<bool>>(false);
        const bool ran = RunOnGtkThread([entry, answer](std::function<void()> done) {
            *answer = TheState().confirm(entry);
            done();
        });
        return ran && *answer;
    };
    hooks.terminate = [](const App::WatchEntry& entry) {
        RunOnGtkThread([window = entry.window](std::function<void()> done) {
            WebKitWebView* view = nullptr;
            if (auto w = FindWatch(window)) {
                view = w->view;
                w->hung = false;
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
    watched.watch->view = view;
    watched.handler = g_signal_connect(view, "notify::is-web-process-responsive",
                                       G_CALLBACK(responsive_cb), watched.watch.get());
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
    std::shared_ptr<Watch> watch;
    {
        std::lock_guard guard(state.lock);
        auto it = state.watched.find(window);
        if (it == state.watched.end()) return;
        watch = it->second.watch;
        if (watch->view) g_signal_handler_disconnect(watch->view, it->second.handler);
        state.watched.erase(it);
    }
    EndQuestion(*watch, false);
}

bool HungPageWatch::IsAsking(Platform::HWND window) {
    auto w = FindWatch(window);
    return w && w->panel;
}

void HungPageWatch::Answer(Platform::HWND window, bool ok) {
    auto w = FindWatch(window);
    if (!w || !w->panel) return;
    if (!ok) w->hungSinceMs = NowMs();
    EndQuestion(*w, ok);
}

}  // namespace Lumoba::Web
