#include "dialogs/c_exit_prompt_dlg.h"

#include "dialogs/dialog_hooks.h"
#include "ui/option.h"

namespace Lumoba::Dialog {

CExitPromptDlg::CExitPromptDlg(int* result, GtkWindow* owner) : result_(result) {
    Create(owner ? owner : MainFrameWindow(), "DeleteAccountWindow", UI::WindowKind::Dialog);
    CenterWindow();
    ShowModal();
}

void CExitPromptDlg::InitWindow() {
    RequireControl("okBtn");
    RequireControl("cancelBtn");
    RequireControl<UI::Option>("noPromptOption");
}

void CExitPromptDlg::Notify(UI::Notification& n) {
    const std::string name = n.sender ? n.sender->GetName() : std::string();
    if (n.type == UI::NotifyType::kWindowInit) {
        RequireControl("cancelBtn").SetFocus();
    } else if (n.type == UI::NotifyType::kClick) {
        if (name == "okBtn" || name == "cancelBtn") {
            const int value = name == "okBtn" ? 1 : 2;
            if (result_) *result_ = value;
            Close(value);
        } else if (name == "closeBtn") {
            Close(-1);
        }
    } else if (n.type == UI::NotifyType::kSelectChanged && name == "noPromptOption") {
        auto* option = static_cast<UI::Option*>(n.sender);
        if (Hooks().setPopConfirm) Hooks().setPopConfirm(!option->IsSelected());
    }
}

}  // namespace Lumoba::Dialog
