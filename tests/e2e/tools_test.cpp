// The toolbar's tools in the real program: 截 starts bin/Pictor, which saves a
// dragged rectangle in the Pictures folder; 录 opens the mouse recorder, whose
// record button records a script into the data folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "dialogs/mouse_script.h"
#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The shortcut buttons of the toolbar's row in the restored, centred main window
// once the home page has loaded (the gear switch then takes its place on the left).
constexpr int kScreenshotX = 914, kMouseRecordX = 1010;
constexpr int kRecordButtonX = 520, kRecordButtonY = 360;

class ToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
    }
    std::unique_ptr<Process> StartBox() {
        auto box = std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / "box.log",
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
        EXPECT_TRUE(WaitForText(box->log(), "tab 0 selected", 30s));
        EXPECT_TRUE(WaitForText(box->log(), "loaded 1", 30s));
        std::this_thread::sleep_for(1500ms);
        return box;
    }
    void Click(int x, int y) {
        Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
};

TEST_F(ToolsTest, ScreenshotButtonStartsPictorWhichSavesTheDraggedRectangle) {
    auto box = StartBox();
    Click(kScreenshotX, kToolbarY);
    // Pictor writes to the program's own output, which is the log.
    ASSERT_TRUE(WaitForText(box->log(), "selecting", 30s))
        << "Pictor did not start: " << ReadFileText(box->log());
    Xdo("mousemove 300 300 mousedown 1 sleep 0.1 mousemove 350 330 sleep 0.1 mousemove 420 360 "
        "sleep 0.1 mouseup 1");
    auto text = WaitForText(box->log(), ".png\n", 30s);
    ASSERT_TRUE(text);
    auto pictures = home_.path() / "Pictures";
    std::size_t pngs = 0;
    for (const auto& e : fs::directory_iterator(pictures)) {
        pngs += e.path().extension() == ".png" && fs::file_size(e.path()) > 0;
        EXPECT_EQ(e.path().filename().string().rfind("Screenshot_", 0), 0u);
    }
    EXPECT_EQ(pngs, 1u);
    for (pid_t pid : FindProcesses("bin/Pictor")) ::kill(pid, SIGTERM);
}

TEST_F(ToolsTest, RecordButtonOpensTheRecorderWhichRecordsAScript) {
    auto box = StartBox();
    Click(kMouseRecordX, kToolbarY);
    ASSERT_NE(WaitForWindow("鼠标录制"), 0u) << "the recorder did not show";
    // The record button of the centred recorder starts and stops the recording. The
    // moves go once the display records them; the stop comes after them, so the
    // display hands them over before it ends the recording.
    Click(kRecordButtonX, kRecordButtonY);
    ASSERT_TRUE(WaitForText(box->log(), "mouse recorder: the display records the pointer", 30s))
        << ReadFileText(box->log());
    Xdo("mousemove 200 200 sleep 0.1 mousemove 250 260");
    Click(kRecordButtonX, kRecordButtonY);
    fs::path folder = home_.path() / "data" / "Lumoba" / "MouseRecoardCache";
    std::vector<Lumoba::Dialog::MousePoint> points;
    for (const auto end = std::chrono::steady_clock::now() + 30s;
         points.empty() && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(50ms);
        for (const auto& name : Lumoba::Dialog::ListMouseScripts(folder))
            points = Lumoba::Dialog::LoadMouseScript(folder / (name + ".MouseInfo"));
    }
    ASSERT_FALSE(points.empty()) << "no script in " << folder;
    bool reached = false;
    for (const auto& p : points) reached = reached || (p.x == 250 && p.y == 260);
    EXPECT_TRUE(reached);
}

}  // namespace
