#include "dialogs/my_message_box.h"

#include "ui/tab_layout.h"

namespace Lumoba::Dialog {

MyMessageBox::MyMessageBox(GtkWindow* owner, int type, std::string text, int* result, int flag)
    : type_(type), text_(std::move(text)), result_(result), flag_(flag) {
    Create(owner, "", UI::WindowKind::Dialog);
    CenterWindow();
    ShowModal();
}

void MyMessageBox::InitWindow() {
    RequireControl("text");
    RequireControl<UI::TabLayout>("switchBtn");
    RequireControl<UI::TabLayout>("switch");
}

void MyMessageBox::Finish(int value) {
    if (result_) *result_ = value;
    Close(value);
}

void MyMessageBox::Notify(UI::Notification& n) {
    const std::string name = n.sender ? n.sender->GetName() : std::string();
    if (n.type == UI::NotifyType::kWindowInit) {
        auto& pages = RequireControl<UI::TabLayout>("switch");
        // An unknown type keeps the single OK page rather than showing no button.
        if (!pages.SelectItem(type_)) pages.SelectItem(0);
        RequireControl("text").SetText(text_);
        RequireControl<UI::TabLayout>("switchBtn").SelectItem(flag_ != 0 ? 0 : 1);
        // Enter answers for the focused button; start on the first OK.
        for (const char* ok : {"okBtn", "okBtn2"}) {
            UI::Control* c = FindControl(ok);
            if (c && c->IsVisible()) {
                c->SetFocus();
                break;
            }
        }
    } else if (n.type == UI::NotifyType::kClick) {
        if (name == "okBtn" || name == "okBtn2")
            Finish(0);
        else if (name == "cancelBtn")
            Finish(1);
        else if (name == "closeBtn")
            Close(-1);  // the window's own close: result untouched
    } else if (n.type == UI::NotifyType::kReturn) {
        Finish(name == "cancelBtn" ? 1 : 0);
    }
}

}  // namespace Lumoba::Dialog
