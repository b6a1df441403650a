/*
 * Shows a popup list of account groups for the account given by tag_. Open sizes the window to its
 * rows and places it. InitWindow builds one row per offered group and keeps the group title as the
 * row's user data. Choose sends that title as the move request to target_ and then closes.
 * closing_ lets the first of a choice or the focus-loss timer win, so only one request and one
 * close happen.
 */
#include "dialogs/c_move_account.h"

#include <algorithm>
#include <memory>

#include "dialogs/account_change_request.h"
#include "ui/label.h"
#include "ui/list.h"

namespace Lumoba::Dialog {

namespace {
constexpr int kRowHeight = 25;
}

CMoveAccount::CMoveAccount(Platform::HWND target, int tag, std::vector<std::string> groups)
    : target_(target), tag_(tag), groups_(std::move(groups)) {}

CMoveAccount* CMoveAccount::Open(GtkWindow* owner, Platform::HWND target, int tag,
                                 std::vector<std::string> groups, UI::Point screenPt) {
    auto dlg = std::unique_ptr<CMoveAccount>(new CMoveAccount(target, tag, std::move(groups)));
    dlg->Create(owner, "MoveAccount", UI::WindowKind::Popup);
    const UI::Size size = dlg->FittedSize();
    // Negative coordinates are clamped to 0, and the list is centred only when both are negative,
    // so {-1, 40} lands at x 0, y 40.
    dlg->MoveWindow(std::max(0, screenPt.x), std::max(0, screenPt.y), size.cx, size.cy);
    if (screenPt.x < 0 && screenPt.y < 0) dlg->CenterWindow();
    dlg->ShowWindow();
    return dlg.release();  // deletes itself in OnFinalMessage
}

void CMoveAccount::InitWindow() {
    auto& list = RequireControl<UI::List>("mainList");
    for (const std::string& group : groups_) {
        if (group == kRecentGroupTitle) continue;
        auto row = std::make_unique<UI::ListContainerElement>();
        row->SetFixedHeight(kRowHeight);
        // The title is kept on the row because Notify reads it back from the clicked row's user
        // data.
        row->SetUserData(group);
        auto label = std::make_unique<UI::Label>();
        label->SetText(group);
        label->SetMouseEnabled(false);
        label->SetAttributeList(
            R"(textpadding="12,0,6,0" endellipsis="true" textcolor="#FF5A6275")");
        row->Add(std::move(label));
        list.Add(std::move(row));
    }
}

UI::Size CMoveAccount::FittedSize() {
    // Laid out at the layout's size: what lies above and below the list stays,
    // the list gets the height of its rows. The layout's height is the most; more
    // rows scroll.
    const UI::Size initial = GetInitialSize();
    const auto& list = RequireControl<UI::List>("mainList");
    const UI::Rect at = list.GetPos();
    // An empty list rectangle means no layout has been done yet, so the layout's own size is used.
    if (at.IsEmpty()) return initial;
    // Example: a layout 300 high whose list takes 200 of it, with 3 rows, gives 300 - 200 + 75 =
    // 175. With 10 rows the result is 350, which is clamped to 300.
    const int fitted = initial.cy - at.Height() + kRowHeight * list.GetCount();
    return {initial.cx, std::clamp(fitted, 1, initial.cy)};
}

void CMoveAccount::Notify(UI::Notification& n) {
    using namespace UI::NotifyType;
    if (n.type == kItemClick || n.type == kItemActivate) {
        if (auto* row = dynamic_cast<UI::ListContainerElement*>(n.sender))
            Choose(row->GetUserData());
    } else if (n.type == kTimer && n.wParam == kCloseTimerId) {
        // The timer is killed before closing so it acts only once.
        KillTimer(n.sender, kCloseTimerId);
        if (!closing_) {
            closing_ = true;
            Close(0);
        }
    }
}

void CMoveAccount::OnKillFocus() {
    if (!closing_ && GetRoot()) SetTimer(GetRoot(), kCloseTimerId, kCloseAfterFocusLossMs);
}

void CMoveAccount::Choose(const std::string& group) {
    if (closing_) return;
    closing_ = true;
    Json::Value request(Json::objectValue);
    request["title"] = group;
    SendAccountChange(target_, Protocol::kAccountOpMoveAccount, tag_, request);
    Close(1);
}

}  // namespace Lumoba::Dialog
