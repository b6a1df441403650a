#pragma once
// The account folder panel of the main window ("accountFolderLayout"): a view of
// the account model. Every change of the model's display list arrives here
// (IAccountListView) and becomes a row of "accountFolderAccountList" (group rows
// followed by their accounts, account_elements.h). The panel changes nothing
// itself: its actions and dialogs send change requests (copy-data 1033) to the
// frame's window, where the model applies them and tells the panel.
//
// What the user can do:
// - "btnAccountBox" / "accountFolderCloseBtn": show or hide the panel (showing it
//   selects the accounts page and puts the focus in the search box);
// - click a group row: expand or collapse it;
// - "addGroup", "editGroup", "deleteGroup", "editItem", "deleteItem", "moveItem":
//   the dialogs and confirmations (the two default groups can be neither edited
//   nor deleted);
// - type into "accountFolderSearchEdit": rows are filtered as the text changes
//   (title, user name and address, ignoring case; a group stays while its title
//   or one of its accounts matches);
// - "accountFolderDisplayLocal" / "accountFolderDisplayWander": the accounts kept
//   on this computer (the local copy, with what the service has not confirmed
//   yet), or the service's accounts (those it holds), which exist only while
//   signed in (signed out the roaming view is empty and the login prompt says
//   why);
// - double click an account: its page opens in a new tab that logs in with it.
//
//   AccountFolderPanel panel(frame, frame.GetHwnd(), model, iconFolder, actions);
//   model.SetView(&panel);
//   model.LoadAccountList();
#include <json/value.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "accounts/account_model.h"
#include "frame/account_elements.h"
#include "platform/window_types.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {

// What the panel asks of the program around it.
struct AccountPanelActions {
    // Opens `record`'s "url" in a new tab whose browser process gets the record's
    // "userName", "password", "pageUserId" and "pagePasswordId"; false when it
    // could not be started.
    std::function<bool(const Json::Value& record)> openAccount;
    // Shows the login dialog ("accountFolderLoginInBtn").
    std::function<void()> showLogin;
    // True while a user is signed in.
    std::function<bool()> signedIn;
    // Asks a yes/no question (true: yes); by default a modal message box.
    std::function<bool(const std::string& text)> confirm;
    // Shows a message; by default a modal message box.
    std::function<void(const std::string& text)> notice;
};

class AccountFolderPanel : public Accounts::IAccountListView {
  public:
    static constexpr const char* kGroupNoEditText = "<c #666666>该账号组不需要编辑</c>";
    static constexpr const char* kGroupNoDeleteText = "<c #666666>该账号组不能删除</c>";
    static constexpr const char* kDeleteGroupText =
        "<c #666666>您确定要删除该组？组内帐号<n>将移动到 </c><c #333333><b>未分组帐号</b></c>"
        "<c #666666>!";
    static constexpr const char* kDeleteAccountText =
        "<c #666666>您确定要删除该帐号？<n>删除后帐号将不可恢复></c>!";

    // `window` holds the panel's controls (main_frame.xml); requests go to
    // `target`. Throws UI::LayoutError when a control of the panel is missing.
    AccountFolderPanel(UI::WindowImplBase& window, Platform::HWND target,
                       const Accounts::AccountModel& model, std::filesystem::path iconFolder,
                       AccountPanelActions actions);
    ~AccountFolderPanel() override;
    AccountFolderPanel(const AccountFolderPanel&) = delete;
    AccountFolderPanel& operator=(const AccountFolderPanel&) = delete;

    // ---- IAccountListView ---------------------------------------------------------
    void Cleared() override;
    void Inserted(std::size_t position, const Accounts::AccountEntry& entry) override;
    void Removed(int tag) override;
    void Moved(int tag, std::size_t position) override;
    void Refreshed(const Accounts::AccountEntry& entry) override;

    // ---- actions ----------------------------------------------------------------
    void ShowAccountFolder(bool show);
    void SwitchAccountFolderPage(bool accounts);
    // Filters the rows by `text` (empty: every row).
    void SetFilter(const std::string& text);
    // The roaming view (the service's accounts) instead of the local one.
    void ShowRoaming(bool roaming);
    bool Roaming() const { return roaming_; }
    // A user signed in or out: the views and the login prompt follow.
    void SignedInChanged();
    void ToggleGroup(int tag);
    // The tool buttons of a row (by name), as a click on them does; the dialogs and
    // confirmations run modally.
    void RunTool(const std::string& tool, int tag);
    // Opens the account's page with its credentials.
    bool OpenAccount(int tag);

    // The row of `tag` in the account list, or nullptr.
    CFolderElement* Element(int tag) const;
    UI::List& AccountList() const { return *accountList_; }
    UI::List& FavoritesList() const { return *favoritesList_; }
    AccountElementBuilder& Builder() { return builder_; }

  private:
    void Subscribe(const char* type, const char* name, UI::WindowImplBase::NotifyHandler handler);
    void OnTool(UI::Notification& n);
    // Runs `action` from the main loop, after the notification being handled is
    // over (the action may remove the row that sent it).
    void Defer(std::function<void()> action);
    void UpdateVisibility();
    // The rows of the group of `entry` (a group or one of its accounts), or of
    // the group entry at `index` (returns the index behind its accounts).
    void UpdateGroupVisibility(const Accounts::AccountEntry& entry);
    std::size_t UpdateGroupAt(std::size_t index);
    void ShowRow(int tag, bool show);
    void UpdateLoginPrompt();
    std::string SearchTextOf(const Accounts::AccountEntry& entry) const;
    bool Matches(int tag) const;
    std::vector<std::string> GroupTitles() const;
    void EditEntry(const Accounts::AccountEntry& entry);
    void DeleteGroup(const Accounts::AccountEntry& entry);
    void DeleteAccount(const Accounts::AccountEntry& entry);
    void MoveAccount(const Accounts::AccountEntry& entry);
    void AddGroup();
    bool Confirm(const std::string& text);
    void Notice(const std::string& text);

    UI::WindowImplBase& window_;
    Platform::HWND target_;
    const Accounts::AccountModel& model_;
    std::filesystem::path iconFolder_;
    AccountPanelActions actions_;
    AccountElementBuilder builder_;
    UI::Control* layout_;
    UI::List* accountList_;
    UI::List* favoritesList_;
    std::unordered_map<int, CFolderElement*> rows_;
    std::unordered_map<int, std::string> searchText_;  // case-folded
    std::set<std::string> collapsed_;                  // titles of collapsed groups
    std::string filter_;                               // case-folded
    bool roaming_ = false;
    bool promptClosed_ = false;
    std::vector<int> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Lumoba::Frame
