#pragma once
// The mouse recorder window (layout "dlg_record.xml"): records every pointer
// move and button event of the screen into a script of the "MouseRecoardCache"
// folder, and replays a chosen script a number of times with a pause between.
//
// Shift+R records, Shift+P plays, Shift+S stops whichever runs; Esc hides the
// window. Hiding does not stop a recording or a playback; opening the recorder
// again shows the same window, in the state it was hidden in, so what runs can
// always be stopped. A start while one runs is ignored (held hot keys repeat),
// so there is never a second recording context or a second playback thread.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/mouse_player.h"
#include "dialogs/x_mouse_recorder.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CDlgMouseRecord : public UI::WindowImplBase {
  public:
    // Captions (markup) of the two buttons' labels.
    static constexpr const char* kRecordCaption = "<c #333333>录制</c><c #999999>(Shift+R)</c>";
    static constexpr const char* kStopCaption = "<c #333333>停止</c><c #999999>(Shift+S)</c>";
    static constexpr const char* kPlayCaption = "<c #333333>开始</c><c #999999>(Shift+P)</c>";
    static constexpr const char* kReplayCaption = "<c #333333>回放</c><c #999999>(Shift+P)</c>";

    // Creates the window over `owner` for the scripts of `dataFolder`, shown and
    // centred; the object deletes itself when the window ends. While a recorder
    // window exists (shown or hidden), that window is shown and centred instead.
    static CDlgMouseRecord* Open(GtkWindow* owner, const std::filesystem::path& dataFolder);

    std::string GetWindowClassName() const override { return "_New_MouseRecordWnd"; }
    std::string GetSkinFile() const override { return "dlg_record.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    bool PreTranslateKey(GdkEventKey* key) override;
    void OnFinalMessage() override;

    void ToggleRecording();
    void TogglePlayback();
    void DeleteSelected();
    bool IsRecording() const { return recording_; }
    bool IsPlaying() const { return playing_; }
    bool IsPlayerRunning() const { return player_.IsPlaying(); }
    // The running recording receives the screen's events, and has so many.
    bool IsRecorderCapturing() const { return recorder_.IsCapturing(); }
    std::size_t RecordedCount() const { return recorder_.Count(); }
    // The messages of the window ("请选择一个脚本文件执行回放", ...) go here;
    // by default a notice over the window.
    void SetMessageSink(std::function<void(const std::string&)> sink) {
        message_ = std::move(sink);
    }
    const std::filesystem::path& ScriptFolder() const { return folder_; }

  private:
    explicit CDlgMouseRecord(std::filesystem::path dataFolder);
    void FillCombo(const std::string& select = {});
    std::string SelectedName() const;
    void ShowIdleCaptions();

    std::filesystem::path folder_;
    std::vector<std::string> names_;
    bool recording_ = false;
    bool playing_ = false;
    XMouseRecorder recorder_;
    MousePlayer player_;
    std::function<void(const std::string&)> message_;

    static CDlgMouseRecord* open_;  // the recorder window of the process, or null
};

}  // namespace Lumoba::Dialog
