#include "dialogs/c_dlg_mouse_record.h"

#include <gdk/gdkkeysyms.h>

#include <cstdio>
#include <ctime>
#include <system_error>

#include "dialogs/c_prompt_dlg.h"
#include "ui/combo.h"

namespace Lumoba::Dialog {

namespace {

std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

CDlgMouseRecord::CDlgMouseRecord(std::filesystem::path dataFolder)
    : folder_(MouseScriptFolder(dataFolder)) {}

CDlgMouseRecord* CDlgMouseRecord::open_ = nullptr;

CDlgMouseRecord* CDlgMouseRecord::Open(GtkWindow* owner, const std::filesystem::path& dataFolder) {
    if (CDlgMouseRecord* shown = open_) {
        // The window that owns a recording or a playback (hidden with Esc, which
        // does not stop them) comes back as it is, so Shift+S can stop them.
        shown->CenterWindow();
        shown->ShowWindow();
        return shown;
    }
    auto* dlg = new CDlgMouseRecord(dataFolder);
    try {
        dlg->Create(owner, "鼠标录制", UI::WindowKind::Dialog);
    } catch (...) {
        delete dlg;
        throw;
    }
    dlg->message_ = [dlg](const std::string& text) {
        CPromptDlg::ShowNotice("<c #666666>" + text + "</c>", dlg->GetGtkWindow());
    };
    dlg->ShowIdleCaptions();
    dlg->CenterWindow();
    dlg->ShowWindow();
    open_ = dlg;
    return dlg;
}

void CDlgMouseRecord::InitWindow() {
    for (const char* name :
         {"closeBtn", "pBtn1", "deleteBtn", "pBtn2", "playTimes", "elapse", "title1", "title2"}) {
        RequireControl(name);
    }
    RequireControl<UI::Combo>("combo");
    FillCombo();
}

void CDlgMouseRecord::ShowIdleCaptions() {
    RequireControl("pBtn1").SetEnabled(true);
    RequireControl("pBtn2").SetEnabled(true);
    RequireControl("title1").SetText(kRecordCaption);
    RequireControl("title2").SetText(kPlayCaption);
}

void CDlgMouseRecord::FillCombo(const std::string& select) {
    auto& combo = RequireControl<UI::Combo>("combo");
    std::string keep = select.empty() ? SelectedName() : select;
    names_ = ListMouseScripts(folder_);
    combo.RemoveAll();
    int selected = -1;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        combo.AddItem(names_[i]);
        if (names_[i] == keep) selected = static_cast<int>(i);
    }
    if (selected >= 0) combo.SelectItem(selected);
}

std::string CDlgMouseRecord::SelectedName() const {
    auto* combo = FindControl<UI::Combo>("combo");
    if (!combo || combo->GetCurSel() < 0) return {};
    return combo->GetItemText(combo->GetCurSel());
}

void CDlgMouseRecord::Notify(UI::Notification& n) {
    if (n.type != UI::NotifyType::kClick || !n.sender) return;
    const std::string& name = n.sender->GetName();
    if (name == "closeBtn") {
        ShowWindow(false);
    } else if (name == "pBtn1") {
        ToggleRecording();
    } else if (name == "deleteBtn") {
        DeleteSelected();
    } else if (name == "pBtn2") {
        TogglePlayback();
    }
}

bool CDlgMouseRecord::PreTranslateKey(GdkEventKey* key) {
    if (key->type != GDK_KEY_PRESS) return false;
    if (key->keyval == GDK_KEY_Escape) {
        ShowWindow(false);
        return true;
    }
    if (!(key->state & GDK_SHIFT_MASK)) return false;
    switch (gdk_keyval_to_upper(key->keyval)) {
        case GDK_KEY_R:
            if (!recording_ && !playing_) ToggleRecording();
            return true;
        case GDK_KEY_P:
            if (!playing_ && !recording_) TogglePlayback();
            return true;
        case GDK_KEY_S:
            if (playing_) {
                TogglePlayback();
            } else if (recording_) {
                ToggleRecording();
            }
            return true;
        default:
            return false;
    }
}

void CDlgMouseRecord::ToggleRecording() {
    if (!recording_) {
        if (playing_) return;  // the record button is disabled while playing
        if (!recorder_.Start()) {
            if (message_) message_("无法录制鼠标（显示服务不支持）");
            return;
        }
        recording_ = true;
        RequireControl("title1").SetText(kStopCaption);
        RequireControl("deleteBtn").SetEnabled(false);
        RequireControl("pBtn2").SetEnabled(false);
        return;
    }
    auto points = recorder_.Stop();
    const std::string name = MouseScriptName(LocalNow());
    auto file = folder_ / (name + std::string(kMouseScriptExtension));
    if (!SaveMouseScript(file, points)) {
        std::fprintf(stderr, "mouse script not saved: %s\n", file.c_str());
        if (message_) message_("保存失败！");
    }
    recording_ = false;
    FillCombo(name);
    RequireControl("title1").SetText(kRecordCaption);
    RequireControl("deleteBtn").SetEnabled(true);
    RequireControl("pBtn2").SetEnabled(true);
}

void CDlgMouseRecord::TogglePlayback() {
    if (!playing_) {
        if (recording_) return;  // the play button is disabled while recording
        const std::string name = SelectedName();
        if (name.empty()) {
            if (message_) message_("请选择一个脚本文件执行回放");
            return;
        }
        PlaybackPlan plan;
        plan.points = LoadMouseScript(folder_ / (name + std::string(kMouseScriptExtension)));
        plan.passes = ReadLeadingNumber(RequireControl("playTimes").GetText());
        plan.pauseSeconds = ReadLeadingNumber(RequireControl("elapse").GetText());
        if (!player_.Start(std::move(plan))) return;  // one playback thread at a time
        playing_ = true;
        RequireControl("pBtn1").SetEnabled(false);
        RequireControl("deleteBtn").SetEnabled(false);
        RequireControl("title2").SetText(kStopCaption);
        return;
    }
    player_.Stop();
    playing_ = false;
    RequireControl("pBtn1").SetEnabled(true);
    RequireControl("deleteBtn").SetEnabled(true);
    RequireControl("title2").SetText(kReplayCaption);
}

void CDlgMouseRecord::DeleteSelected() {
    const std::string name = SelectedName();
    if (name.empty()) {
        if (message_) message_("请选择一个脚本文件执行删除操作");
        return;
    }
    std::error_code ec;
    bool removed =
        std::filesystem::remove(folder_ / (name + std::string(kMouseScriptExtension)), ec);
    if (ec) {
        if (message_) message_("删除失败！");
        return;
    }
    if (!removed && message_) message_("文件已不存在！");
    FillCombo();
}

void CDlgMouseRecord::OnFinalMessage() {
    if (open_ == this) open_ = nullptr;
    recorder_.Stop();
    player_.Stop();
    delete this;
}

}  // namespace Lumoba::Dialog
