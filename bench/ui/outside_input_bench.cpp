// What outside input costs the main window (run on a display:
// tests/with_xvfb build/bench/ui/outside_input_bench [repaints]):
//  - a service reply of 300,000 markup tags shown in a label: setting the text
//    with its first paint, then each repaint;
//  - an update notice whose description is 2 MB and which lists 10,000 features:
//    taking the reply, setting the text with its first paint, then each repaint;
//  - an avatar of 20000 x 20000 pixels (a PNG of a few dozen kilobytes): the time
//    and the peak memory of a process that loads it as the window does.
// Prints figures; never fails.
#include <gtk/gtk.h>
#include <json/value.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/c_pop_update.h"
#include "tests/support/blank_png.h"
#include "ui/window_impl_base.h"

using namespace Lumoba;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

class BenchWindow : public UI::WindowImplBase {
  public:
    std::string GetWindowClassName() const override { return "BenchWindow"; }
    std::string GetSkinFile() const override { return "bench.xml"; }
};

void Paint(UI::Control* control) {
    const UI::Rect r = control->GetPos();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.right, r.bottom);
    cairo_t* cr = cairo_create(s);
    control->DoPaint(cr, r);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

// Sets the text, paints once, then repaints; prints the times.
void TimeLabel(const char* what, UI::Control* label, const std::string& text, int repaints,
               double before = 0) {
    const auto start = Clock::now();
    label->SetText(text);
    Paint(label);
    const double first = Ms(start, Clock::now()) + before;
    double worst = 0;
    for (int i = 0; i < repaints; ++i) {
        const auto t = Clock::now();
        Paint(label);
        worst = std::max(worst, Ms(t, Clock::now()));
    }
    std::printf("%-44s text %9zu bytes kept, first paint %10.1f ms, repaint max %10.1f ms\n", what,
                label->GetText().size(), first, worst);
}

void MeasureAvatar(const std::filesystem::path& folder) {
    const std::filesystem::path png = folder / "avatar.png";
    Testing::WriteBlankPng(png, 20000, 20000);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        BenchWindow window;
        const auto start = Clock::now();
        GdkPixbuf* pixbuf = window.GetImage(png.string());
        std::printf("avatar 20000x20000 (%ju bytes): %s in %.1f ms\n",
                    static_cast<std::uintmax_t>(std::filesystem::file_size(png)),
                    pixbuf ? "decoded" : "refused", Ms(start, Clock::now()));
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("avatar 20000x20000: peak memory of the loading process %ld MB\n",
                usage.ru_maxrss / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const int repaints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumoba-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    MeasureAvatar(folder);  // before GTK starts: the measuring process is a fork

    gtk_init(&argc, &argv);
    UI::WindowImplBase::SetSkinRoot(folder);
    std::ofstream(folder / "bench.xml") << "<Window size=\"400,300\"><VerticalLayout>"
                                           "<Text name=\"text\" height=\"300\" showhtml=\"true\"/>"
                                           "</VerticalLayout></Window>";
    BenchWindow window;
    window.Create(nullptr, "bench");
    window.LayoutNow();
    UI::Control* label = window.FindControl("text");
    // The process loads its fonts at its first paint; that is not a reply's cost.
    label->SetText("warm-up");
    Paint(label);

    std::string tags;
    for (int i = 0; i < 300000; ++i) tags += "<c #FF0000>";
    tags += "reply";
    TimeLabel("reply of 300,000 nested tags", label, tags, repaints);
    std::string pairs;
    for (int i = 0; i < 150000; ++i) pairs += "<b>x</b>";
    TimeLabel("reply of 150,000 tag pairs", label, pairs, repaints);

    Json::Value reply;
    reply["version"] = "9.9";
    reply["description"] = std::string(2u << 20, 'd');
    for (int i = 0; i < 10000; ++i)
        reply["upfunctions"][i]["content"] = "feature " + std::to_string(i);
    const auto start = Clock::now();
    Dialog::CPopUpdate notice;
    notice.StoreReply(reply);
    const std::string bottom = Dialog::CPopUpdate::BottomText(notice.StoredRelease());
    TimeLabel("update notice: 2 MB, 10,000 features", label, bottom, repaints,
              Ms(start, Clock::now()));

    window.Close(0);
    std::filesystem::remove_all(folder);
    return 0;
}
