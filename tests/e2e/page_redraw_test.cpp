// The page under a window that closed, end to end: after the account folder panel
// moved and shrank the page, the login dialog opens over the game site's page and
// is closed; the page is then shown again where the dialog was.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;

namespace {

// Screen positions in the restored, centred 1120 x 720 main window: the toolbar's
// account folder button, "登录" in the title bar and the login dialog's close button.
constexpr int kAccountBoxX = 1075;
constexpr const char* kSignInArea = "945 64";
constexpr const char* kDialogClose = "769 289";
// The login dialog's rectangle on the screen.
constexpr GdkRectangle kDialog{490, 272, 300, 257};

// The screen's pixels in `r` (RGB rows), empty when they cannot be read.
std::vector<guint8> ScreenPixels(const GdkRectangle& r) {
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.x, r.y, r.width, r.height);
    if (!pixbuf) return {};
    std::vector<guint8> out;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* data = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            for (int c = 0; c < 3; ++c) out.push_back(data[y * stride + x * channels + c]);
    g_object_unref(pixbuf);
    return out;
}

// How many pixels differ between two readings of the same rectangle.
std::size_t DifferentPixels(const std::vector<guint8>& a, const std::vector<guint8>& b) {
    if (a.size() != b.size()) return a.size() / 3 + 1;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); i += 3)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
    return n;
}

// Waits (bounded) until `done` holds for the screen's pixels in `r`.
template <typename Done>
bool WaitForPixels(const GdkRectangle& r, Done done, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done(ScreenPixels(r))) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(200ms);
    }
    return true;
}

// True once the status bar, shown since `from` in the log, was hidden again.
bool StatusBarWentAway(const std::filesystem::path& log, const std::string& from) {
    const std::string text = ReadFileText(log);
    const auto start = text.find(from);
    if (start == std::string::npos) return false;
    const auto shown = text.rfind("status bar shown");
    const auto hidden = text.rfind("status bar hidden");
    return shown != std::string::npos && shown > start && hidden != std::string::npos &&
           hidden > shown;
}

TEST(PageRedrawEndToEnd, PageUnderTheClosedLoginDialogIsShownAgainAfterThePanelOpened) {
    ASSERT_TRUE(gdk_init_check(nullptr, nullptr));
    TempHome home;
    home.Apply();
    Service service(home);
    const std::string site = service.url() + "/games/site/";
    Process box({LumobaBoxPath().string()}, home.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    ASSERT_TRUE(WaitForText(box.log(), "tab 0 placed at", 30s)) << ReadFileText(box.log());
    // The site's tab is the spare browser process, as a tab opened a while after the start is.
    ASSERT_TRUE(WaitForText(box.log(), "spare browser ready", 30s)) << ReadFileText(box.log());
    EnterAddress(site);
    ASSERT_TRUE(WaitForText(box.log(), "address \"" + site + "\"", 30s));
    // The page area shrinks and moves right.
    Xdo("mousemove " + std::to_string(kAccountBoxX) + " " + std::to_string(kToolbarY) + " click 1");
    // The load's progress goes from the status bar a few seconds after the load.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!StatusBarWentAway(box.log(), "address \"" + site + "\"")) {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << ReadFileText(box.log());
        std::this_thread::sleep_for(200ms);
    }
    // The page settles in its new place (a caret may blink in it: a few pixels).
    std::vector<guint8> page;
    ASSERT_TRUE(WaitForPixels(
        kDialog,
        [&](const std::vector<guint8>& now) {
            const bool same = !page.empty() && DifferentPixels(page, now) < 200;
            page = now;
            return same;
        },
        15s));
    Screenshot("page-redraw-before.png");

    ClickAt(kSignInArea);
    ASSERT_TRUE(WaitForText(box.log(), "sign-in: login dialog shown", 30s));
    ASSERT_TRUE(WaitForPixels(
        kDialog, [&](const auto& now) { return DifferentPixels(page, now) > 10000; }, 10s));
    // The page's own repaints as the dialog takes the focus end while it is open; a
    // repaint of the page's own after the close would hide a missed one.
    std::this_thread::sleep_for(2s);
    ClickAt(kDialogClose);
    const bool shown = WaitForPixels(
        kDialog, [&](const auto& now) { return DifferentPixels(page, now) < 200; }, 10s);
    Screenshot("page-redraw-after.png");
    EXPECT_TRUE(shown) << DifferentPixels(page, ScreenPixels(kDialog))
                       << " pixels of the page where the dialog was are not the page's";
}

}  // namespace
