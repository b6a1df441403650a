#pragma once
// A question with OK and Cancel (layout "dlg_prompt.xml", page 0 of "switch"
// with its Cancel shown). Result: 1 OK, 2 Cancel; the caller initialises it
// (callers use -1) and it stays unchanged when the window is closed otherwise.
//
// Modal (the usual case): constructing it shows it and returns after the
// answer. Modeless notices: CPromptDlg::ShowNotice(text) leaves the window open
// and the object deletes itself when it closes; a notice asks nothing, so it
// shows the information symbol and OK alone.
#include <string>

#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CPromptDlg : public UI::WindowImplBase {
  public:
    CPromptDlg(std::string text, int* result, bool modal, GtkWindow* owner = nullptr);

    static CPromptDlg* ShowNotice(std::string text, GtkWindow* owner = nullptr);

    std::string GetWindowClassName() const override { return "DeleteAccount"; }
    std::string GetSkinFile() const override { return "dlg_prompt.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    void OnFinalMessage() override;

  private:
    CPromptDlg(std::string text, int* result, bool modal, GtkWindow* owner, bool asks);

    std::string text_;
    int* result_;
    bool modal_;
    bool asks_;  // a question (OK and Cancel), not a notice
};

}  // namespace Lumoba::Dialog
