#include "dialogs/c_edit_account.h"

#include "dialogs/account_change_request.h"
#include "ui/edit.h"

namespace Lumoba::Dialog {

CEditAccount::CEditAccount(GtkWindow* owner, Platform::HWND target, int tag, EditTarget what,
                           EditValues values)
    : target_(target), tag_(tag), what_(what), values_(std::move(values)) {
    Create(owner, "EditAccount", UI::WindowKind::Dialog);
}

void CEditAccount::InitWindow() {
    RequireControl<UI::Edit>("edit_nickname");
    if (what_ == EditTarget::Account) {
        RequireControl<UI::Edit>("edit_username");
        RequireControl<UI::Edit>("edit_password");
    }
    RequireControl("okBtn");
}

void CEditAccount::Notify(UI::Notification& n) {
    using namespace UI::NotifyType;
    const std::string name = n.sender ? n.sender->GetName() : std::string();
    if (n.type == kWindowInit) {
        RequireControl("edit_nickname").SetText(values_.title);
        if (what_ == EditTarget::Account) {
            RequireControl("edit_username").SetText(values_.userName);
            RequireControl("edit_password").SetText(values_.password);
        }
        RequireControl("edit_nickname").SetFocus();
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

std::string CEditAccount::Text(const char* name) const {
    return RequireControl<UI::Edit>(name).GetText();
}

void CEditAccount::Confirm() {
    Json::Value request(Json::objectValue);
    request["title"] = Text("edit_nickname");
    if (request["title"].asString().empty()) return;
    if (what_ == EditTarget::Group) {
        SendAccountChange(target_, Protocol::kAccountOpRenameGroup, tag_, request);
    } else {
        request["userName"] = Text("edit_username");
        request["password"] = Text("edit_password");
        if (request["userName"].asString().empty() || request["password"].asString().empty())
            return;
        SendAccountChange(target_, Protocol::kAccountOpEditAccount, tag_, request);
    }
    Close(1);
}

}  // namespace Lumoba::Dialog
