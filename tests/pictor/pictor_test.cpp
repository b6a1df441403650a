// The screenshot tool: the file names and the rectangle rules, then bin/Pictor
// itself over a test window: a drag, a click on a window, Esc, the clipboard.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "programs/pictor/selection.h"
#include "programs/pictor/shot_file.h"
#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Lumoba::Pictor;
using Lumoba::E2E::Process;
using Lumoba::E2E::TempHome;
using Lumoba::E2E::WaitForText;
using Lumoba::E2E::Xdo;

namespace {

// tm_year counts years from 1900 and tm_mon counts months from 0. So tm_mon 0 appears as month 01
// in the expected names, and every other field stays zero from the value-initialisation.
std::tm SampleTime() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    return t;
}

// A counter of 1 adds nothing to the time stamp. A counter of 3 puts "-3" between the seconds and
// ".png".
TEST(ScreenshotFile, NamesFromTheLocalTimeWithACounterForTheSameSecond) {
    EXPECT_EQ(ScreenshotFileName(SampleTime(), 1), "Screenshot_2026-01-02_03-04-05.png");
    EXPECT_EQ(ScreenshotFileName(SampleTime(), 3), "Screenshot_2026-01-02_03-04-05-3.png");
}

// The folder "Pictures/new" is named under the temporary home, and both saves there succeed. With
// the same time, the second save gets a different path and leaves the first file's bytes as "one".
// The first file's mode is 0600, readable and writable by its owner alone.
TEST(ScreenshotFile, SecondShotInTheSameSecondKeepsTheFirstAndIsPrivate) {
    TempHome home;
    auto folder = home.path() / "Pictures" / "new";
    auto first = SaveScreenshot(folder, SampleTime(), "one");
    auto second = SaveScreenshot(folder, SampleTime(), "two");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(Lumoba::E2E::ReadFileText(*first), "one");
    EXPECT_EQ(Lumoba::E2E::ReadFileText(*second), "two");
    struct stat st {};
    ASSERT_EQ(::stat(first->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A regular file stands where a directory would have to be created. Making "file/Pictures"
// therefore cannot succeed, and SaveScreenshot returns an empty or false result.
TEST(ScreenshotFile, UnwritableFolderSavesNothing) {
    TempHome home;
    fs::path blocked = home.path() / "file";
    std::ofstream(blocked) << "x";
    EXPECT_FALSE(SaveScreenshot(blocked / "Pictures", SampleTime(), "png"));
}

// A drag from (x0, y0) to (x1, y1) and the Rect expected from it, as x, y, width, height. For
// example, 10,20 to 110,70 gives a width of 100 and a height of 50.
struct SpanCase {
    int x0, y0, x1, y1;
    Rect expected;
};

// The screen is 640 by 400. Starting at (-50, -5) is clamped to (0, 0), leaving 30 by 40. The span
// 600,300 to 700,500 is cut at the edges to 640-600 = 40 by 400-300 = 100. A span wholly past the
// edges shrinks to zero size at the corner (640, 400).
TEST(Selection, SpanInEitherDirectionClippedToTheScreen) {
    const std::vector<SpanCase> cases = {
        {10, 20, 110, 70, {10, 20, 100, 50}},
        {110, 70, 10, 20, {10, 20, 100, 50}},  // dragged up and left
        {-50, -5, 30, 40, {0, 0, 30, 40}},     // started off the screen
        {600, 300, 700, 500, {600, 300, 40, 100}},
        {700, 500, 800, 600, {640, 400, 0, 0}},  // entirely off the screen
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpanRect(c.x0, c.y0, c.x1, c.y1, 640, 400), c.expected)
            << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
    // Moving 2 pixels each way from (5, 5) still counts as a click. A vertical move of exactly
    // kClickSlop does not.
    EXPECT_TRUE(IsClick(5, 5, 7, 3));
    EXPECT_FALSE(IsClick(5, 5, 5, 5 + kClickSlop));
}

// ---- the program on the display -----------------------------------------------------

constexpr int kWinX = 100, kWinY = 100, kWinW = 300, kWinH = 200;

// A borderless red window with a blue square at (40, 30) of it, drawn and on screen.
class TestWindow {
  public:
    // A popup window gets no decorations, so its pixels on screen start exactly at (kWinX, kWinY).
    // The draw handler paints it all red, then a 50 by 50 blue square at (40, 30). Returning TRUE
    // ends drawing there. The 500 ms pump lets the window map and paint before any test grabs the
    // screen.
    TestWindow() {
        window_ = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_widget_set_app_paintable(window_, TRUE);
        gtk_window_move(GTK_WINDOW(window_), kWinX, kWinY);
        gtk_window_set_default_size(GTK_WINDOW(window_), kWinW, kWinH);
        g_signal_connect(window_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                             cairo_set_source_rgb(cr, 1, 0, 0);
                             cairo_paint(cr);
                             cairo_set_source_rgb(cr, 0, 0, 1);
                             cairo_rectangle(cr, 40, 30, 50, 50);
                             cairo_fill(cr);
                             return TRUE;
                         }),
                         nullptr);
        gtk_widget_show(window_);
        Pump(500ms);
    }
    ~TestWindow() { gtk_widget_destroy(window_); }

    // The tests run no GTK main loop, so this drains pending events again and again until the span
    // ends. It sleeps 10 ms between passes and returns on time even when no events arrive.
    static void Pump(std::chrono::milliseconds span) {
        auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
            std::this_thread::sleep_for(10ms);
        }
    }

  private:
    GtkWidget* window_;
};

// Reads screen pixels in root-window coordinates into a new pixbuf that the caller must unref.
GdkPixbuf* ScreenPart(int x, int y, int w, int h) {
    return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h);
}

// True when both images have the same size and the same RGB pixels.
bool SamePixels(GdkPixbuf* a, GdkPixbuf* b) {
    // Only the first three channels are compared, so a screen grab and a PNG with different
    // channel counts or alpha can still match. Each pixel is found through its own image's
    // rowstride, because rows may be padded.
    int w = gdk_pixbuf_get_width(a), h = gdk_pixbuf_get_height(a);
    if (w != gdk_pixbuf_get_width(b) || h != gdk_pixbuf_get_height(b)) return false;
    int na = gdk_pixbuf_get_n_channels(a), nb = gdk_pixbuf_get_n_channels(b);
    const guchar* pa = gdk_pixbuf_read_pixels(a);
    const guchar* pb = gdk_pixbuf_read_pixels(b);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const guchar* qa = pa + y * gdk_pixbuf_get_rowstride(a) + x * na;
            const guchar* qb = pb + y * gdk_pixbuf_get_rowstride(b) + x * nb;
            if (qa[0] != qb[0] || qa[1] != qb[1] || qa[2] != qb[2]) return false;
        }
    }
    return true;
}

// The error_code overload makes a missing folder yield an empty list instead of throwing. The
// Escape test relies on this when Pictures was never created.
std::vector<fs::path> Pngs(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.path().extension() == ".png") found.push_back(e.path());
    }
    return found;
}

// GTK is initialised once for the suite so the test's own windows and clipboard work. Each test
// applies its temporary home, under which the save folders are checked.
class PictorProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }
    void SetUp() override { home_.Apply(); }

    // Starts bin/Pictor and waits until it holds the screen.
    std::unique_ptr<Process> Start() {
        // Pictor writes its output to pictor.log in the temporary home, and "selecting" in it
        // marks that the screen is taken. A timeout fails the test only through EXPECT, so the
        // process is still returned and cleaned up.
        auto p = std::make_unique<Process>(std::vector<std::string>{LUMOBA_PICTOR_PATH},
                                           home_.path() / "pictor.log");
        EXPECT_TRUE(WaitForText(p->log(), "selecting", 20s)) << "Pictor did not take the screen";
        return p;
    }
    // Waits for the saved file's path in the log.
    fs::path SavedPath(const Process& p) {
        // Takes the text after "saved " up to the next newline. For example, "saved
        // /h/Pictures/a.png\n" yields "/h/Pictures/a.png". No matching log, or no "saved " in it,
        // gives an empty path.
        auto text = WaitForText(p.log(), ".png\n", 20s);
        if (!text) return {};
        auto at = text->find("saved ");
        if (at == std::string::npos) return {};
        return text->substr(at + 6, text->find('\n', at) - at - 6);
    }
    // Takes the clipboard over, as another program would; Pictor then ends.
    static void TakeClipboard() {
        // Claiming the CLIPBOARD selection takes ownership away from Pictor. The 200 ms pump lets
        // that exchange be handled.
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "other", -1);
        TestWindow::Pump(200ms);
    }

    TempHome home_;
};

// The expected pixels are grabbed before Pictor starts, so its overlay is not in them. The drag
// runs from screen (120, 110) to (220, 190), which is window (20, 10) with a size of 100 by 80.
// Sleeps between moves let motion events arrive, and the screenshot before mouseup records the
// selection as drawn.
TEST_F(PictorProgram, DraggedRectangleIsSavedWithTheScreensPixelsAndEndsWhenTheClipboardGoes) {
    TestWindow window;
    GdkPixbuf* expected = ScreenPart(kWinX + 20, kWinY + 10, 100, 80);
    auto pictor = Start();
    Xdo("mousemove 120 110 mousedown 1 sleep 0.1 mousemove 170 150 sleep 0.1 mousemove 220 190 "
        "sleep 0.2");
    Lumoba::E2E::Screenshot("pictor_selection.png");
    Xdo("mouseup 1");
    fs::path saved = SavedPath(*pictor);
    ASSERT_FALSE(saved.empty()) << Lumoba::E2E::ReadFileText(pictor->log());
    EXPECT_EQ(saved.parent_path(), home_.path() / "Pictures");
    struct stat st {};
    ASSERT_EQ(::stat(saved.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    GError* error = nullptr;
    GdkPixbuf* png = gdk_pixbuf_new_from_file(saved.c_str(), &error);
    ASSERT_TRUE(png) << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(png), 100);
    EXPECT_EQ(gdk_pixbuf_get_height(png), 80);
    // (60, 40) of the picture is (40, 30) of the window: the blue square's corner.
    const guchar* px = gdk_pixbuf_read_pixels(png) + 40 * gdk_pixbuf_get_rowstride(png) +
                       60 * gdk_pixbuf_get_n_channels(png);
    // A red value of 0 and a blue value of 255 mean this pixel lies on the blue square, not the
    // red background.
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2], 255);
    EXPECT_TRUE(SamePixels(png, expected));

    // The picture is offered on the clipboard while Pictor runs.
    GdkPixbuf* pasted = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(SamePixels(pasted, expected));
    TakeClipboard();
    EXPECT_EQ(pictor->Wait(10s), 0);
    g_object_unref(pasted);
    g_object_unref(png);
    g_object_unref(expected);
}

// The point (250, 250) lies inside the window, which spans 100 to 400 by 100 to 300. So the whole
// 300 by 200 window is expected, not a dragged span.
TEST_F(PictorProgram, ClickTakesTheWindowUnderThePointerWhole) {
    TestWindow window;
    GdkPixbuf* expected = ScreenPart(kWinX, kWinY, kWinW, kWinH);
    auto pictor = Start();
    Xdo("mousemove 250 250 click 1");
    fs::path saved = SavedPath(*pictor);
    ASSERT_FALSE(saved.empty()) << Lumoba::E2E::ReadFileText(pictor->log());
    GdkPixbuf* png = gdk_pixbuf_new_from_file(saved.c_str(), nullptr);
    ASSERT_TRUE(png);
    EXPECT_TRUE(SamePixels(png, expected));
    TakeClipboard();
    EXPECT_EQ(pictor->Wait(10s), 0);
    g_object_unref(png);
    g_object_unref(expected);
}

// Escape arrives while the button is still held, and Pictor must exit with 1. The later mouseup
// releases the button for the tests that follow, and no PNG may exist in Pictures.
TEST_F(PictorProgram, EscapeCancelsAndLeavesNoFile) {
    TestWindow window;
    auto pictor = Start();
    Xdo("mousemove 120 110 mousedown 1 mousemove 200 180");
    Xdo("key Escape");
    EXPECT_EQ(pictor->Wait(10s), 1);
    Xdo("mouseup 1");
    EXPECT_TRUE(Pngs(home_.path() / "Pictures").empty());
}

// A Pictures entry written with $HOME in the temporary home's config/user-dirs.dirs sends the save
// to home/Bilder. This shows that $HOME is expanded to the temporary home.
TEST_F(PictorProgram, PicturesFolderFromTheUsersDirectories) {
    fs::create_directories(home_.path() / "config");
    std::ofstream(home_.path() / "config" / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    TestWindow window;
    auto pictor = Start();
    Xdo("mousemove 120 110 mousedown 1 sleep 0.1 mousemove 160 150 sleep 0.1 mouseup 1");
    fs::path saved = SavedPath(*pictor);
    EXPECT_EQ(saved.parent_path(), home_.path() / "Bilder");
    TakeClipboard();
    EXPECT_EQ(pictor->Wait(10s), 0);
}

}  // namespace
