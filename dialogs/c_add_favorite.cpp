#include "dialogs/c_add_favorite.h"

#include "ui/combo.h"
#include "ui/edit.h"

namespace Lumoba::Dialog {

CAddFavorite::CAddFavorite(GtkWindow* owner, std::string title, std::string url,
                           std::vector<std::string> groups)
    : title_(std::move(title)), url_(std::move(url)), groups_(std::move(groups)) {
    Create(owner, "AddFavorite", UI::WindowKind::Dialog);
}

void CAddFavorite::InitWindow() {
    auto& name = RequireControl<UI::Edit>("fav_name");
    name.SetText(title_);
    auto& group = RequireControl<UI::Combo>("fav_group");
    group.RemoveAll();
    for (const std::string& g : groups_) group.AddItem(g);
    if (!groups_.empty()) group.SelectItem(0);
    if (auto* address = FindControl("fav_url")) {
        address->SetText(url_);
        address->SetToolTip(url_);
    }
    RequireControl("okBtn");
}

void CAddFavorite::Notify(UI::Notification& n) {
    using namespace UI::NotifyType;
    const std::string name = n.sender ? n.sender->GetName() : std::string();
    if (n.type == kWindowInit) {
        RequireControl("fav_name").SetFocus();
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

void CAddFavorite::Confirm() {
    const std::string text = RequireControl<UI::Edit>("fav_name").GetText();
    if (text.find_first_not_of(" \t") == std::string::npos) return;
    result_.name = text;
    const int group = RequireControl<UI::Combo>("fav_group").GetCurSel();
    result_.group = group < 0 || group >= static_cast<int>(groups_.size()) ? 0 : group;
    Close(kConfirmed);
}

}  // namespace Lumoba::Dialog
