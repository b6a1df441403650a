// The mouse recorder window: hot keys, a real recording saved and listed, a
// playback that a stop ends during a long pause, deleting scripts, Esc.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dialogs/c_dlg_mouse_record.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/visible_window.h"
#include "ui/combo.h"

namespace fs = std::filesystem;
using namespace Lumoba;
using Dialog::CDlgMouseRecord;
using Testing::FindVisibleWindow;
using Testing::RunUntil;

namespace {

class DlgMouseRecordTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lumoba-record-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        data_ = tmpl;
    }
    void TearDown() override {
        if (dlg_) {
            dlg_->Close();
            RunUntil([] { return !FindVisibleWindow("_New_MouseRecordWnd"); });
        }
        fs::remove_all(data_);
    }
    void Open() {
        dlg_ = CDlgMouseRecord::Open(nullptr, data_);
        dlg_->SetMessageSink([this](const std::string& text) { messages_.push_back(text); });
        ASSERT_TRUE(
            RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(dlg_->GetGtkWindow())); }));
    }
    // The pointer's place on the screen.
    static std::pair<int, int> Pointer() {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        int x = -1, y = -1;
        gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
        return {x, y};
    }
    // A key press as the window receives it; `shift` holds Shift.
    bool Press(guint keyval, bool shift = true) {
        GdkEventKey key{};
        key.type = GDK_KEY_PRESS;
        key.keyval = keyval;
        key.state = shift ? GDK_SHIFT_MASK : 0;
        return dlg_->PreTranslateKey(&key);
    }
    UI::Combo& Combo() { return dlg_->RequireControl<UI::Combo>("combo"); }
    fs::path Script(const std::string& name) {
        return dlg_->ScriptFolder() / (name + ".MouseInfo");
    }
    void SelectByName(const std::string& name) {
        for (int i = 0; i < Combo().GetCount(); ++i)
            if (Combo().GetItemText(i) == name) Combo().SelectItem(i);
    }

    fs::path data_;
    CDlgMouseRecord* dlg_ = nullptr;
    std::vector<std::string> messages_;
};

TEST_F(DlgMouseRecordTest, ShiftRRecordsTheScreenAndShiftSSavesAndListsTheScript) {
    ASSERT_TRUE(Dialog::SaveMouseScript(data_ / "MouseRecoardCache" / "old.MouseInfo", {}));
    ASSERT_EQ(std::system("xdotool mousemove 5 5"), 0);
    Open();
    ASSERT_EQ(Combo().GetCount(), 1);
    EXPECT_EQ(Combo().GetItemText(0), "old");
    EXPECT_EQ(dlg_->RequireControl("title1").GetText(), CDlgMouseRecord::kRecordCaption);

    EXPECT_TRUE(Press(GDK_KEY_R));
    ASSERT_TRUE(dlg_->IsRecording());
    EXPECT_TRUE(Press(GDK_KEY_R));  // a repeated key: still the one recording
    EXPECT_TRUE(Press(GDK_KEY_P));  // no playback while recording
    EXPECT_FALSE(dlg_->IsPlaying());
    EXPECT_FALSE(dlg_->RequireControl("pBtn2").IsEnabled());
    EXPECT_EQ(dlg_->RequireControl("title1").GetText(), CDlgMouseRecord::kStopCaption);
    // The recording thread enables its context on the server; events before that
    // are not seen.
    ASSERT_TRUE(RunUntil([&] { return dlg_->IsRecorderCapturing(); }));
    ASSERT_EQ(std::system("xdotool mousemove 30 40 sleep 0.05 mousemove 60 70 click 1"), 0);
    // Two moves (the pointer was elsewhere), the press and the release.
    ASSERT_TRUE(RunUntil([&] { return dlg_->RecordedCount() >= 4; })) << dlg_->RecordedCount();
    EXPECT_TRUE(Press(GDK_KEY_S));
    EXPECT_FALSE(dlg_->IsRecording());
    EXPECT_TRUE(dlg_->RequireControl("pBtn2").IsEnabled());

    ASSERT_EQ(Combo().GetCount(), 2);
    const std::string name = Combo().GetItemText(Combo().GetCurSel());
    EXPECT_EQ(name.rfind("lumoba_", 0), 0u) << name;
    auto points = Dialog::LoadMouseScript(Script(name));
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back().type, Dialog::kMouseLeftUp);
    EXPECT_EQ(points.back().x, 60);
    EXPECT_EQ(points.back().y, 70);
    EXPECT_FALSE(Press(GDK_KEY_R, false));  // r without Shift is left to the controls
}

TEST_F(DlgMouseRecordTest, AStopRightAfterAStartEndsTheRecording) {
    // A stop whose disabling reaches the server before the recording thread has
    // enabled its context would leave that thread, and the stop joining it, waiting
    // for ever. The starts and stops run on a thread of their own; the flag is shared
    // with it, so a thread left hanging never writes into freed memory.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread cycles([done] {
        for (int i = 0; i < 30; ++i) {
            Dialog::XMouseRecorder recorder;
            if (!recorder.Start()) break;
            recorder.Stop();
        }
        *done = true;
    });
    if (!RunUntil([&] { return done->load(); }, 60000)) {
        ADD_FAILURE() << "a stop right after a start never returned";
        cycles.detach();
        return;
    }
    cycles.join();
}

TEST_F(DlgMouseRecordTest, PlaybackNeedsAScriptAndStopsAtOnceDuringALongPause) {
    Open();
    EXPECT_TRUE(Press(GDK_KEY_P));
    EXPECT_FALSE(dlg_->IsPlaying());
    EXPECT_EQ(messages_, std::vector<std::string>{"请选择一个脚本文件执行回放"});

    ASSERT_TRUE(Dialog::SaveMouseScript(Script("s"), {{5, 5, Dialog::kMouseMove, 0}}));
    ASSERT_EQ(std::system("xdotool mousemove 200 200"), 0);
    dlg_->Close();
    ASSERT_TRUE(RunUntil([] { return !FindVisibleWindow("_New_MouseRecordWnd"); }));
    Open();
    SelectByName("s");
    dlg_->RequireControl("playTimes").SetText("");  // empty: until stopped
    dlg_->RequireControl("elapse").SetText("3600");
    EXPECT_TRUE(Press(GDK_KEY_P));
    ASSERT_TRUE(dlg_->IsPlaying());
    EXPECT_TRUE(Press(GDK_KEY_P));  // a repeated key starts no second playback
    EXPECT_FALSE(dlg_->RequireControl("pBtn1").IsEnabled());
    // The script's one move is played: the hour's pause has begun.
    ASSERT_TRUE(RunUntil([&] { return Pointer() == std::pair{5, 5}; }));
    auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(Press(GDK_KEY_S));
    EXPECT_FALSE(dlg_->IsPlaying());
    // Far sooner than the pause would end, even on a loaded machine.
    ASSERT_TRUE(RunUntil([&] { return !dlg_->IsPlayerRunning(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
    EXPECT_EQ(dlg_->RequireControl("title2").GetText(), CDlgMouseRecord::kReplayCaption);
    EXPECT_TRUE(dlg_->RequireControl("pBtn1").IsEnabled());
}

// Esc hides the window during an endless playback; opening the recorder again
// shows that window, still playing, and Shift+S stops the playback.
TEST_F(DlgMouseRecordTest, OpeningAgainShowsTheHiddenWindowThatOwnsThePlayback) {
    ASSERT_TRUE(Dialog::SaveMouseScript(data_ / "MouseRecoardCache" / "s.MouseInfo",
                                        {{5, 5, Dialog::kMouseMove, 0}}));
    Open();
    SelectByName("s");
    dlg_->RequireControl("playTimes").SetText("0");
    dlg_->RequireControl("elapse").SetText("3600");
    EXPECT_TRUE(Press(GDK_KEY_P));
    ASSERT_TRUE(dlg_->IsPlaying());
    EXPECT_TRUE(Press(GDK_KEY_Escape, false));
    EXPECT_FALSE(dlg_->IsWindowVisible());
    EXPECT_TRUE(dlg_->IsPlayerRunning());

    CDlgMouseRecord* again = CDlgMouseRecord::Open(nullptr, data_);
    ASSERT_EQ(again, dlg_);
    EXPECT_TRUE(RunUntil([&] { return again->IsWindowVisible(); }));
    EXPECT_TRUE(again->IsPlaying());
    EXPECT_EQ(again->RequireControl("title2").GetText(), CDlgMouseRecord::kStopCaption);
    EXPECT_TRUE(Press(GDK_KEY_S));
    EXPECT_FALSE(again->IsPlaying());
    EXPECT_TRUE(RunUntil([&] { return !again->IsPlayerRunning(); }, 20000));
}

TEST_F(DlgMouseRecordTest, DeleteWithNothingSelectedAFileAndAFileAlreadyGone) {
    ASSERT_TRUE(Dialog::SaveMouseScript(data_ / "MouseRecoardCache" / "a.MouseInfo", {}));
    ASSERT_TRUE(Dialog::SaveMouseScript(data_ / "MouseRecoardCache" / "b.MouseInfo", {}));
    Open();
    dlg_->DeleteSelected();
    EXPECT_EQ(messages_, std::vector<std::string>{"请选择一个脚本文件执行删除操作"});

    SelectByName("a");
    dlg_->DeleteSelected();
    EXPECT_FALSE(fs::exists(Script("a")));
    ASSERT_EQ(Combo().GetCount(), 1);

    fs::remove(Script("b"));  // deleted outside the program
    SelectByName("b");
    dlg_->DeleteSelected();
    EXPECT_EQ(messages_.back(), "文件已不存在！");
    EXPECT_EQ(Combo().GetCount(), 0);
}

TEST_F(DlgMouseRecordTest, EscapeHidesTheWindow) {
    Open();
    ASSERT_TRUE(dlg_->IsWindowVisible());
    EXPECT_TRUE(Press(GDK_KEY_Escape, false));
    EXPECT_TRUE(RunUntil([&] { return !dlg_->IsWindowVisible(); }));
}

}  // namespace
