#pragma once
// A page that reports its clocks, in a web view of its own web context whose
// web processes load the program's web-process modules (the gear's among them).
// The page and an iframe in it each define:
//   gearMeasure(ms): a promise of the JSON text {perf, date, raf, interval,
//     loadInterval}: how fast each clock ran against real time over `ms` of real
//     time; loadInterval is a 10 ms interval the document made as it loaded;
//   gearLoadTimer: {made, fired, done} of a 20 s timeout made as it loaded, in
//     the document's performance.now; done resolves to fired - made;
//   gearTrace(): starts sampling the clocks at every frame; gearTraceEnd() stops
//     and gives {minStep, perf, date, raf}: the smallest step of any clock and
//     the largest step of each beyond what any rate in [lo, hi] explains.
// Real time in the page is Event.timeStamp and document.timeline, which the
// gear leaves alone.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace Lumoba::Testing {

// The web-process modules of the build.
std::string BuiltWebExtensionsFolder();
// "bin/Tachy.so" of the build.
std::string BuiltGearLibrary();

// Runs the default main loop until `done` or `timeoutMs` passed.
bool SpinMainLoopUntil(const std::function<bool()>& done, int timeoutMs);
// Runs the default main loop for `ms`.
void SpinMainLoopFor(int ms);

class GearClockPage {
  public:
    // With `context`, the page shares that web context (a new web view of the
    // same tab process); otherwise it gets a context of its own.
    explicit GearClockPage(WebKitWebContext* context = nullptr);
    ~GearClockPage();
    GearClockPage(const GearClockPage&) = delete;
    GearClockPage& operator=(const GearClockPage&) = delete;

    // Loads the clock page; false when it did not load within 20 s.
    bool Load();
    // Runs a function body in the top document (a promise is awaited); its value
    // as text, "EXCEPTION: ..." or "TIMEOUT".
    std::string Run(const std::string& body, int timeoutMs = 20000);

    struct Rates {
        double perf = 0, date = 0, raf = 0, interval = 0, loadInterval = 0;
        bool ok = false;
    };
    // gearMeasure(ms) in the top document and in the iframe at once.
    bool Measure(int ms, Rates& top, Rates& frame);

    WebKitWebView* view() const { return view_; }
    WebKitWebContext* context() const { return context_; }

  private:
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
};

// Parses the JSON text of gearMeasure.
GearClockPage::Rates ParseRates(const std::string& json);

}  // namespace Lumoba::Testing
