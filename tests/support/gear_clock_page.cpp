/*
 * Test support for a web view that reports how the page's clocks run against real time. PageHtml
 * puts one script in the top document and again in an iframe's srcdoc. GearClockPage owns a window
 * holding a web view on a given or a fresh web context. Load, Run and Measure all block by
 * spinning the default main context through SpinMainLoopUntil until a flag set by a signal or
 * async callback appears or the bound passes. Measure runs the script's gearMeasure in both
 * documents through Run and turns the two JSON answers into Rates with ParseRates.
 */
#include "tests/support/gear_clock_page.h"

#include <json/json.h>

#include <memory>
#include <optional>
#include <sstream>

#include "browser/sanitizer_runtime.h"

namespace Lumoba::Testing {

namespace {

// Each sample reads real time twice around the performance and Date reads and averages them, so
// the real value sits between them. A rate is clock advance over real advance: perf moving 2000 ms
// while real moves 1000 ms gives 2. The interval rates count 10 ms ticks, times 10, over real ms.
// In gearTraceEnd, a step's excess is how far the clock step leaves [dr*lo, dr*hi], minus 1 ms
// slack for Date's whole milliseconds; with lo 0.9, hi 1.1, dr 16 and a perf step of 20, the
// excess is 20 - 17.6 = 2.4.
constexpr char kClockScript[] = R"JS(
// Timers the page makes as it loads, before any gear is chosen.
let loadTicks = 0;
setInterval(() => { ++loadTicks; }, 10);
window.gearLoadTimer = {made: performance.now(), fired: 0};
gearLoadTimer.done = new Promise(resolve => setTimeout(() => {
  gearLoadTimer.fired = performance.now();
  resolve(gearLoadTimer.fired - gearLoadTimer.made);
}, 20000));
const realNow = () => new Event('gear').timeStamp;
function sample(ts) {
  const a = realNow(); const perf = performance.now(); const date = Date.now(); const b = realNow();
  return {real: (a + b) / 2, perf, date, raf: ts, frame: document.timeline.currentTime,
          loadTicks};
}
window.gearMeasure = (ms) => new Promise(resolve => {
  let ticks = 0;
  const id = setInterval(() => { ++ticks; }, 10);
  let first = null;
  requestAnimationFrame(function frame(ts) {
    const s = sample(ts);
    s.ticks = ticks;
    if (!first) first = s;
    const d = s.real - first.real;
    if (d < ms) { requestAnimationFrame(frame); return; }
    clearInterval(id);
    resolve(JSON.stringify({perf: (s.perf - first.perf) / d, date: (s.date - first.date) / d,
                            raf: (s.raf - first.raf) / (s.frame - first.frame),
                            interval: (s.ticks - first.ticks) * 10 / d,
                            loadInterval: (s.loadTicks - first.loadTicks) * 10 / d}));
  });
});
let trace = null;
window.gearTrace = () => {
  trace = {log: [], on: true};
  const t = trace;
  requestAnimationFrame(function f(ts) { t.log.push(sample(ts)); if (t.on) requestAnimationFrame(f); });
};
window.gearTraceEnd = (lo, hi) => {
  trace.on = false;
  const log = trace.log;
  const out = {minStep: Infinity, perf: 0, date: 0, raf: 0, samples: log.length};
  for (let i = 1; i < log.length; ++i) {
    const p = log[i - 1], s = log[i];
    for (const [clock, real] of [['perf', 'real'], ['date', 'real'], ['raf', 'frame']]) {
      const dp = s[clock] - p[clock], dr = s[real] - p[real];
      const slack = clock === 'date' ? 1 : 0;
      out.minStep = Math.min(out.minStep, dp);
      out[clock] = Math.max(out[clock], dp - dr * hi - slack, dr * lo - dp - slack);
    }
  }
  return JSON.stringify(out);
};
)JS";

std::string PageHtml() {
    // The script is escaped because it is placed inside a double-quoted attribute; an unescaped
    // quote in it would end srcdoc early. For example, a"b&c becomes a&quot;b&amp;c.
    std::string frame = std::string("<!doctype html><script>") + kClockScript + "</script>";
    // The iframe's document goes in srcdoc: quotes escaped for the attribute.
    std::string escaped;
    for (char c : frame)
        escaped += c == '"' ? std::string("&quot;") : c == '&' ? "&amp;" : std::string(1, c);
    return std::string("<!doctype html><html><body><h1>clocks</h1><script>") + kClockScript +
           "</script><iframe width=200 height=100 srcdoc=\"" + escaped +
           "\"></iframe></body></html>";
}

// Written by the two signal callbacks through the pointer passed at connect time; it lives on
// Load's stack, which is why Load disconnects both handlers before returning.
struct LoadWait {
    bool finished = false;
    bool failed = false;
};

// Only the finished event matters; a failed load also ends with it, which is why Load checks both
// flags.
void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<LoadWait*>(data)->finished = true;
}

gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    static_cast<LoadWait*>(data)->failed = true;
    // FALSE lets the view's other handlers of the failure still run.
    return FALSE;
}

// The engine's callback holds a share of the answer, so an answer that comes after
// the caller gave up writes into live memory.
using SharedResult = std::shared_ptr<std::optional<std::string>>;

void run_done_cb(GObject* source, GAsyncResult* res, gpointer data) {
    // Takes ownership of the heap handle Run passed, freeing it on every path; the optional itself
    // lives as long as either this handle or Run's copy does.
    const std::unique_ptr<SharedResult> result(static_cast<SharedResult*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
    // On failure the answer becomes "EXCEPTION: " plus the error's message, or "?" when no error
    // was given; a call cancelled by Run's timeout also lands here.
    if (!value) {
        **result = std::string("EXCEPTION: ") + (error ? error->message : "?");
        g_clear_error(&error);
        return;
    }
    // Returns newly allocated text, hence the g_free.
    char* text = jsc_value_to_string(value);
    **result = text ? text : "";
    g_free(text);
    g_object_unref(value);
}

}  // namespace

std::string BuiltWebExtensionsFolder() { return LUMOBA_BINARY_DIR "/LumobaBox/web-extensions"; }
std::string BuiltGearLibrary() { return LUMOBA_BINARY_DIR "/LumobaBox/bin/Tachy.so"; }

// A one-shot timer raises the flag, so the blocking iteration below always has an event to wake
// on. The timer is removed only if it has not fired, because a fired source already removed
// itself. Removing it before returning also keeps it from writing into this stack frame later. The
// result is re-evaluated so a condition met on the last pass still counts.
bool SpinMainLoopUntil(const std::function<bool()>& done, int timeoutMs) {
    bool timedOut = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(timeoutMs),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!done() && !timedOut) g_main_context_iteration(nullptr, TRUE);
    if (!timedOut) g_source_remove(timer);
    return done();
}

void SpinMainLoopFor(int ms) {
    // The condition never holds, so this returns only when the timer fires after `ms`.
    SpinMainLoopUntil([] { return false; }, ms);
}

GearClockPage::GearClockPage(WebKitWebContext* context) {
    if (context) {
        // Taking a reference here balances the destructor's unref in both branches.
        context_ = WEBKIT_WEB_CONTEXT(g_object_ref(context));
    } else {
        // In a sanitizer build the engine's processes need the runtime preloaded to
        // load the instrumented web-process modules.
        Web::ShareSanitizerRuntimeWithEngineProcesses();
        context_ = webkit_web_context_new();
        // A context of its own loads the web-process modules from the build's folder.
        webkit_web_context_set_web_extensions_directory(context_,
                                                        BuiltWebExtensionsFolder().c_str());
    }
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 300);
    // The window owns the view from here on; destroying the window destroys the view, so the
    // destructor never unrefs view_.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
}

GearClockPage::~GearClockPage() {
    // The window, and with it the view that uses the context, goes first; only then is this page's
    // reference to the context released.
    gtk_widget_destroy(window_);
    g_object_unref(context_);
}

bool GearClockPage::Load() {
    LoadWait wait;
    gulong changed = g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), &wait);
    gulong failed = g_signal_connect(view_, "load-failed", G_CALLBACK(load_failed_cb), &wait);
    // The base URI gives the page an http origin; the wait is bounded at 20 s.
    webkit_web_view_load_html(view_, PageHtml().c_str(), "http://gear.test/");
    SpinMainLoopUntil([&] { return wait.finished; }, 20000);
    g_signal_handler_disconnect(view_, changed);
    g_signal_handler_disconnect(view_, failed);
    return wait.finished && !wait.failed;
}

std::string GearClockPage::Run(const std::string& body, int timeoutMs) {
    const auto result = std::make_shared<std::optional<std::string>>();
    GCancellable* cancellable = g_cancellable_new();
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, nullptr, nullptr,
                                                   nullptr, cancellable, run_done_cb,
                                                   new SharedResult(result));
    const bool answered = SpinMainLoopUntil([&] { return result->has_value(); }, timeoutMs);
    // On a timeout the call is cancelled and "TIMEOUT" is returned; the late callback still frees
    // its handle.
    if (!answered) g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    return answered ? **result : "TIMEOUT";
}

GearClockPage::Rates ParseRates(const std::string& json) {
    GearClockPage::Rates r;
    Json::Value v;
    std::istringstream in(json);
    Json::CharReaderBuilder builder;
    std::string errors;
    // Unparsable or non-object text returns the default Rates, with ok false and all rates 0;
    // members that are missing read as 0.
    if (!Json::parseFromStream(builder, in, &v, &errors) || !v.isObject()) return r;
    r.perf = v["perf"].asDouble();
    r.date = v["date"].asDouble();
    r.raf = v["raf"].asDouble();
    r.interval = v["interval"].asDouble();
    r.loadInterval = v["loadInterval"].asDouble();
    r.ok = true;
    return r;
}

bool GearClockPage::Measure(int ms, Rates& top, Rates& frame) {
    // Promise.all starts both measurements together, so they cover the same real interval. The
    // bound is ms plus 20 s; ms 3000 gives 23000.
    const std::string out =
        Run("const f = document.querySelector('iframe').contentWindow;"
            "const r = await Promise.all([gearMeasure(" +
                std::to_string(ms) + "), f.gearMeasure(" + std::to_string(ms) +
                ")]);"
                "return r.join('\\n');",
            ms + 20000);
    const auto split = out.find('\n');
    // Answers are joined by a newline, which JSON.stringify never emits; a "TIMEOUT" or
    // "EXCEPTION" answer with no newline fails here.
    if (split == std::string::npos) return false;
    top = ParseRates(out.substr(0, split));
    frame = ParseRates(out.substr(split + 1));
    return top.ok && frame.ok;
}

}  // namespace Lumoba::Testing
