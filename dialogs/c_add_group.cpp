#include "dialogs/c_add_group.h"

#include "dialogs/account_change_request.h"
#include "ui/edit.h"

namespace Lumoba::Dialog {

CAddGroup::CAddGroup(GtkWindow* owner, Platform::HWND target) : target_(target) {
    Create(owner, "AddAccountGroup", UI::WindowKind::Dialog);
}

void CAddGroup::InitWindow() {
    RequireControl<UI::Edit>("add_nickname");
    RequireControl("okBtn");
}

void CAddGroup::Notify(UI::Notification& n) {
    using namespace UI::NotifyType;
    const std::string name = n.sender ? n.sender->GetName() : std::string();
    if (n.type == kWindowInit) {
        RequireControl("add_nickname").SetFocus();
    } else if (n.type == kClick) {
        if (name == "okBtn") {
            Confirm();
        } else if (name == "cancelBtn" || name == "closeBtn") {
            Close(2);
        }
    } else if (n.type == kReturn && dynamic_cast<UI::Edit*>(n.sender)) {
        Confirm();
    }
}

void CAddGroup::Confirm() {
    const std::string title = RequireControl<UI::Edit>("add_nickname").GetText();
    if (title.empty()) return;
    Json::Value request(Json::objectValue);
    request["title"] = title;
    SendAccountChange(target_, Protocol::kAccountOpAddGroup, 0, request);
    Close(1);
}

}  // namespace Lumoba::Dialog
