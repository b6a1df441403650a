/*
 * Builds the prompt window in its constructor and reports the button pressed, both through result_
 * and as the close value. The public constructor makes a question. ShowNotice makes a
 * heap-allocated notice with no result pointer, which deletes itself in OnFinalMessage. The text
 * and the symbol page are filled when the window reports its init.
 */
#include "dialogs/c_prompt_dlg.h"

#include "dialogs/dialog_hooks.h"
#include "ui/tab_layout.h"

namespace Lumoba::Dialog {

CPromptDlg::CPromptDlg(std::string text, int* result, bool modal, GtkWindow* owner)
    : CPromptDlg(std::move(text), result, modal, owner, true) {}

CPromptDlg::CPromptDlg(std::string text, int* result, bool modal, GtkWindow* owner, bool asks)
    : text_(std::move(text)), result_(result), modal_(modal), asks_(asks) {
    // Creation, centring and showing all happen inside the constructor, so a modal call returns
    // only after the window has closed.
    Create(owner ? owner : MainFrameWindow(), "DeleteAccountWindow", UI::WindowKind::Dialog);
    CenterWindow();
    if (modal_)
        ShowModal();
    else
        ShowWindow();
}

CPromptDlg* CPromptDlg::ShowNotice(std::string text, GtkWindow* owner) {
    return new CPromptDlg(std::move(text), nullptr, false, owner, false);
}

void CPromptDlg::InitWindow() {
    RequireControl("text");
    RequireControl<UI::TabLayout>("switch");
    RequireControl("okBtn");
    // A question also offers Cancel on the first page; a notice only OK.
    RequireControl("cancelBtn").SetVisible(asks_);
}

void CPromptDlg::Notify(UI::Notification& n) {
    const std::string name = n.sender ? n.sender->GetName() : std::string();
    if (n.type == UI::NotifyType::kWindowInit) {
        RequireControl<UI::TabLayout>("switch").SelectItem(0);
        // The question symbol for a question, the information symbol for a notice.
        RequireControl<UI::TabLayout>("switchBtn").SelectItem(asks_ ? 1 : 0);
        RequireControl("text").SetText(text_);
        RequireControl("okBtn").SetFocus();
    } else if (n.type == UI::NotifyType::kClick) {
        if (name == "okBtn" || name == "cancelBtn") {
            // OK gives 1 and Cancel 2. closeBtn closes with −1 and leaves *result_ as the caller
            // set it.
            const int value = name == "okBtn" ? 1 : 2;
            if (result_) *result_ = value;
            Close(value);
        } else if (name == "closeBtn") {
            Close(-1);
        }
    } else if (n.type == UI::NotifyType::kReturn) {
        // Return counts as OK unless it came from cancelBtn.
        const int value = name == "cancelBtn" ? 2 : 1;
        if (result_) *result_ = value;
        Close(value);
    }
}

void CPromptDlg::OnFinalMessage() {
    // Only modeless prompts delete themselves; a modal one is left to whoever made it.
    if (!modal_) delete this;
}

}  // namespace Lumoba::Dialog
