#pragma once
// The sign-out confirmation (layout "dlg_prompt.xml"), one at a time. OK sends
// {"jsCode","hwnd"} as copy-data 1036 to the main window, which relays it to
// the hidden sign-in browser; that browser answers the dialog's bus window with
// 0x513, and the dialog closes (after saying so when the answer is "cannot").
// Without an answer within kLogoutAnswerTimeoutMs the dialog closes by itself.
#include <memory>

#include "dialogs/dialog_bus_window.h"
#include "dialogs/self_deleting_dialog.h"
#include "platform/window_types.h"

namespace Lumoba::Dialog {

inline constexpr unsigned kLogoutAnswerTimeoutMs = 5000;
// The script the sign-in browser runs on the service's page to sign out.
inline constexpr const char* kLogoutScript = "document.getElementById(\"loginForm\").submit()";

class CLoginOutDlg : public SelfDeletingDialog {
  public:
    // The open dialog, or a new one made visible. Throws LayoutError.
    static CLoginOutDlg& GetOrCreate(GtkWindow* ownerWindow, Platform::HWND ownerHwnd,
                                     unsigned answerTimeoutMs = kLogoutAnswerTimeoutMs);
    static CLoginOutDlg* Instance();
    ~CLoginOutDlg() override;

    std::string GetWindowClassName() const override { return "LoginOutDlg"; }
    std::string GetSkinFile() const override { return "dlg_prompt.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

    Platform::HWND GetHwnd() const { return bus_ ? bus_->Handle() : 0; }

  private:
    CLoginOutDlg(Platform::HWND ownerHwnd, unsigned answerTimeoutMs);
    void OnWindowGone() override;
    Platform::LRESULT OnBusMessage(Platform::UINT msg, Platform::LPARAM lParam);
    void SendRequest();

    Platform::HWND ownerHwnd_;
    unsigned answerTimeoutMs_;
    std::unique_ptr<DialogBusWindow> bus_;
    bool sent_ = false;
};

}  // namespace Lumoba::Dialog
