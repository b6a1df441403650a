// The mouse recorder window: hot keys, a real recording saved and listed, a
// playback that a stop ends during a long pause, deleting scripts, Esc.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/c_dlg_mouse_record.h"
#include "tests/support/main_loop_wait.h"
#include "ui/combo.h"

namespace fs = std::filesystem;
using namespace Lumoba;
using Dialog::CDlgMouseRecord;
using Testing::RunFor;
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
            RunFor(50);
        }
        fs::remove_all(data_);
    }
    void Open() {
        dlg_ = CDlgMouseRecord::Open(nullptr, data_);
        dlg_->SetMessageSink([this](const std::string& text) { messages_.push_back(text); });
        RunFor(50);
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
    RunFor(100);
    ASSERT_EQ(std::system("xdotool mousemove 30 40 sleep 0.05 mousemove 60 70 click 1"), 0);
    RunFor(300);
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

TEST_F(DlgMouseRecordTest, PlaybackNeedsAScriptAndStopsAtOnceDuringALongPause) {
    Open();
    EXPECT_TRUE(Press(GDK_KEY_P));
    EXPECT_FALSE(dlg_->IsPlaying());
    EXPECT_EQ(messages_, std::vector<std::string>{"请选择一个脚本文件执行回放"});

    ASSERT_TRUE(Dialog::SaveMouseScript(Script("s"), {{5, 5, Dialog::kMouseMove, 0}}));
    dlg_->Close();
    RunFor(50);
    Open();
    SelectByName("s");
    dlg_->RequireControl("playTimes").SetText("");  // empty: until stopped
    dlg_->RequireControl("elapse").SetText("3600");
    EXPECT_TRUE(Press(GDK_KEY_P));
    ASSERT_TRUE(dlg_->IsPlaying());
    EXPECT_TRUE(Press(GDK_KEY_P));  // a repeated key starts no second playback
    EXPECT_FALSE(dlg_->RequireControl("pBtn1").IsEnabled());
    RunFor(100);
    auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(Press(GDK_KEY_S));
    EXPECT_FALSE(dlg_->IsPlaying());
    ASSERT_TRUE(RunUntil([&] { return !dlg_->IsPlayerRunning(); }, 2000));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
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
    RunFor(50);
    ASSERT_EQ(again, dlg_);
    EXPECT_TRUE(again->IsWindowVisible());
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
    RunFor(50);
    EXPECT_FALSE(dlg_->IsWindowVisible());
}

}  // namespace
