#pragma once
// The question asked before the browser exits (layout "dlg_exit_prompt.xml"),
// modal. Result: 1 exit (okBtn), 2 stay (cancelBtn); unchanged when closed
// otherwise. Ticking "noPromptOption" writes "bPopConfirm" = false through the
// hooks, unticking writes true.
#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CExitPromptDlg : public UI::WindowImplBase {
  public:
    explicit CExitPromptDlg(int* result, GtkWindow* owner = nullptr);

    std::string GetWindowClassName() const override { return "DeleteAccount"; }
    std::string GetSkinFile() const override { return "dlg_exit_prompt.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

  private:
    int* result_;
};

}  // namespace Lumoba::Dialog
