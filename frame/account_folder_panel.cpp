/*
 * Mirrors the account model's display list as rows of "accountFolderAccountList" and decides which
 * rows are shown. The model calls Cleared, Inserted, Removed, Moved and Refreshed. The panel
 * keeps, by entry tag, a pointer to each row (rows_) and its case-folded search text
 * (searchText_). Visibility is worked out one group at a time from the filter, the collapsed
 * titles, the local/roaming choice and the sign-in state. Clicks on tools and double clicks are
 * deferred through alive_ so that they run after the notification. The dialogs they open send
 * change requests to target_ and never touch the model directly.
 */
#include "frame/account_folder_panel.h"

#include <glib.h>

#include "dialogs/account_change_request.h"
#include "dialogs/c_add_group.h"
#include "dialogs/c_edit_account.h"
#include "dialogs/c_move_account.h"
#include "dialogs/my_message_box.h"
#include "frame/folder_search.h"
#include "ui/deferred_call.h"
#include "ui/edit.h"
#include "ui/layout_error.h"
#include "ui/option.h"
#include "ui/tab_layout.h"

namespace Lumoba::Frame {

namespace {

using Accounts::AccountEntry;
using Accounts::EntryKind;

// A record that is not an object and a member that is missing or not a string both give an empty
// string, so callers treat "absent" and "wrongly typed" alike.
std::string StringMember(const Json::Value& record, const char* name) {
    if (!record.isObject()) return {};
    const Json::Value& v = record[name];
    return v.isString() ? v.asString() : std::string();
}

// The match is by title only, so any group whose title equals one of these constants is refused
// editing and deletion in RunTool.
bool IsDefaultGroup(const std::string& title) {
    return title == Accounts::kRecentGroupTitle || title == Accounts::kUngroupedTitle;
}

// Each name gets a click subscription that goes to OnTool, and RunTool picks the action by the
// same name, so a renamed button must change in both places.
constexpr const char* kToolNames[] = {"addGroup", "editGroup",  "deleteGroup",
                                      "editItem", "deleteItem", "moveItem"};

}  // namespace

// The three controls are looked up in the initializer list, so a missing control throws before any
// subscription exists and nothing is left registered on the window.
AccountFolderPanel::AccountFolderPanel(UI::WindowImplBase& window, Platform::HWND target,
                                       const Accounts::AccountModel& model,
                                       std::filesystem::path iconFolder,
                                       AccountPanelActions actions)
    : window_(window),
      target_(target),
      model_(model),
      iconFolder_(std::move(iconFolder)),
      actions_(std::move(actions)),
      builder_(window.GetSkinFolder()),
      layout_(&window.RequireControl("accountFolderLayout")),
      accountList_(&window.RequireControl<UI::List>("accountFolderAccountList")),
      favoritesList_(&window.RequireControl<UI::List>("accountFolderWebPageList")) {
    using namespace UI::NotifyType;
    Subscribe(kSelectChanged, "btnAccountBox", [this](UI::Notification& n) {
        if (auto* option = dynamic_cast<UI::Option*>(n.sender))
            ShowAccountFolder(option->IsSelected());
    });
    Subscribe(kClick, "accountFolderCloseBtn",
              [this](UI::Notification&) { ShowAccountFolder(false); });
    // Only the option that becomes selected acts, so the deselection of its partner in the group
    // does not switch the page a second time.
    Subscribe(kSelectChanged, "accountFolderAccountOption", [this](UI::Notification& n) {
        if (auto* option = dynamic_cast<UI::Option*>(n.sender); option && option->IsSelected())
            SwitchAccountFolderPage(true);
    });
    Subscribe(kSelectChanged, "accountFolderFavoritesOption", [this](UI::Notification& n) {
        if (auto* option = dynamic_cast<UI::Option*>(n.sender); option && option->IsSelected())
            SwitchAccountFolderPage(false);
    });
    Subscribe(kSelectChanged, "accountFolderDisplayLocal", [this](UI::Notification& n) {
        if (auto* option = dynamic_cast<UI::Option*>(n.sender); option && option->IsSelected())
            ShowRoaming(false);
    });
    Subscribe(kSelectChanged, "accountFolderDisplayWander", [this](UI::Notification& n) {
        if (auto* option = dynamic_cast<UI::Option*>(n.sender); option && option->IsSelected())
            ShowRoaming(true);
    });
    // Runs on every keystroke; SetFilter returns early when the folded text is unchanged.
    Subscribe(kTextChanged, "accountFolderSearchEdit",
              [this](UI::Notification& n) { SetFilter(n.sender->GetText()); });
    Subscribe(kClick, "accountFolderSearchButton", [this](UI::Notification&) {
        if (auto* edit = window_.FindControl("accountFolderSearchEdit")) SetFilter(edit->GetText());
    });
    Subscribe(kClick, "accountFolderLoginInBtn", [this](UI::Notification&) {
        if (actions_.showLogin) actions_.showLogin();
    });
    // The flag hides the prompt only in the local view; UpdateLoginPrompt still shows it in the
    // roaming view, where it explains the empty list.
    Subscribe(kClick, "accountFolderClosePromptBtn", [this](UI::Notification&) {
        promptClosed_ = true;
        UpdateLoginPrompt();
    });
    for (const char* tool : kToolNames)
        Subscribe(kClick, tool, [this](UI::Notification& n) { OnTool(n); });
    // The empty name matches item clicks from any control, so the owner-list check keeps rows of
    // the favorites list out.
    Subscribe(kItemClick, "", [this](UI::Notification& n) {
        auto* element = dynamic_cast<CFolderElement*>(n.sender);
        if (element && element->IsGroup() && element->GetOwnerList() == accountList_)
            ToggleGroup(static_cast<int>(element->GetTag()));
    });
    Subscribe(kItemActivate, "", [this](UI::Notification& n) {
        auto* element = dynamic_cast<CFolderElement*>(n.sender);
        if (element && element->Kind() == FolderElementKind::Account &&
            element->GetOwnerList() == accountList_) {
            const int tag = static_cast<int>(element->GetTag());
            // Only the tag is captured, and OpenAccount looks the entry up again, because the row
            // may be gone by the time the deferred call runs.
            Defer([this, tag] { OpenAccount(tag); });
        }
    });
    // Sets the prompt for the current sign-in state before the model has sent any rows.
    UpdateLoginPrompt();
}

// The shared flag is cleared first, so deferred actions still queued for this panel see it is
// gone; then every notification handler registered by Subscribe is removed.
AccountFolderPanel::~AccountFolderPanel() {
    *alive_ = false;
    for (int id : subscriptions_) window_.RemoveNotify(id);
}

void AccountFolderPanel::Subscribe(const char* type, const char* name,
                                   UI::WindowImplBase::NotifyHandler handler) {
    subscriptions_.push_back(window_.OnNotify(type, name, std::move(handler)));
}

void AccountFolderPanel::Defer(std::function<void()> action) {
    // The shared_ptr copy keeps the flag alive after the panel is destroyed, so a late action can
    // still read it.
    UI::DeferWhileAlive("AccountFolderPanel::Defer", alive_, std::move(action));
}

// ---- the model's changes ------------------------------------------------------------

CFolderElement* AccountFolderPanel::Element(int tag) const {
    // A tag has no row when building it threw in Inserted, when the list refused it, or when Moved
    // dropped it.
    auto it = rows_.find(tag);
    return it == rows_.end() ? nullptr : it->second;
}

// The newline separators stop a match from spanning two fields: title "ab" and user name "cd" do
// not match the filter "bc".
std::string AccountFolderPanel::SearchTextOf(const AccountEntry& entry) const {
    const Json::Value& r = entry.record;
    if (entry.kind == EntryKind::Group) return CaseFold(StringMember(r, "title"));
    return CaseFold(StringMember(r, "title") + '\n' + StringMember(r, "userName") + '\n' +
                    StringMember(r, "url"));
}

// The maps hold pointers into the list, so they are emptied with it. The collapsed titles and the
// filter are kept, so both survive a reload.
void AccountFolderPanel::Cleared() {
    accountList_->RemoveAll();
    rows_.clear();
    searchText_.clear();
    UpdateLoginPrompt();
}

void AccountFolderPanel::Inserted(std::size_t position, const AccountEntry& entry) {
    const bool group = entry.kind == EntryKind::Group;
    std::unique_ptr<CFolderElement> row;
    try {
        row = builder_.Make(group ? FolderElementKind::AccountGroup : FolderElementKind::Account);
    } catch (const UI::LayoutError& e) {
        // The entry stays in the model (and the local copy); only its row is missing.
        g_warning("account folder: no row for entry %d: %s", entry.tag, e.what());
        return;
    }
    // The tag on the row is how click and tool notifications find their entry again.
    row->SetTag(static_cast<std::uintptr_t>(entry.tag));
    row->UpdateData(
        entry.record,
        group ? std::string() : SiteIconFile(iconFolder_, StringMember(entry.record, "url")));
    // Collapse state is keyed by title, so a group reinserted under the same title comes back
    // collapsed.
    if (group) row->SetExpanded(!collapsed_.count(entry.title));
    CFolderElement* element = row.get();
    // When the list refuses the row, no map entry is made, and Element(tag) later returns nullptr.
    if (!accountList_->AddAt(std::move(row), static_cast<int>(position))) return;
    rows_[entry.tag] = element;
    searchText_[entry.tag] = SearchTextOf(entry);
    // Only the new entry's group is recomputed, which is enough to apply the current filter and
    // view to it.
    UpdateGroupVisibility(entry);
}

void AccountFolderPanel::Removed(int tag) {
    CFolderElement* element = Element(tag);
    if (!element) return;
    rows_.erase(tag);
    searchText_.erase(tag);
    accountList_->Remove(element);
    // Without a filter, removing a row cannot change another row's visibility. With one, a group
    // may have lost its last matching account and must be hidden.
    if (!filter_.empty()) UpdateVisibility();
}

void AccountFolderPanel::Moved(int tag, std::size_t position) {
    CFolderElement* element = Element(tag);
    if (!element) return;
    // Take and AddAt move the row without rebuilding it. If either fails, the tag is forgotten so
    // that no stale pointer stays in rows_.
    std::unique_ptr<UI::Control> row = accountList_->Take(element);
    if (!row || !accountList_->AddAt(std::move(row), static_cast<int>(position))) {
        rows_.erase(tag);
        searchText_.erase(tag);
        return;
    }
    // A move can change two groups at once (the old one and the new one), so every group is
    // recomputed.
    UpdateVisibility();
}

void AccountFolderPanel::Refreshed(const AccountEntry& entry) {
    CFolderElement* element = Element(entry.tag);
    if (!element) return;
    const bool group = entry.kind == EntryKind::Group;
    element->UpdateData(
        entry.record,
        group ? std::string() : SiteIconFile(iconFolder_, StringMember(entry.record, "url")));
    searchText_[entry.tag] = SearchTextOf(entry);
    // The title may have changed, so the expanded state is applied again from the collapsed
    // titles.
    if (group) element->SetExpanded(!collapsed_.count(entry.title));
    UpdateGroupVisibility(entry);
}

// ---- what is shown ----------------------------------------------------------------

bool AccountFolderPanel::Matches(int tag) const {
    auto it = searchText_.find(tag);
    // This is a substring test on folded text, and a tag without search text never matches.
    return it != searchText_.end() && it->second.find(filter_) != std::string::npos;
}

void AccountFolderPanel::UpdateVisibility() {
    const auto& entries = model_.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == EntryKind::Group) i = UpdateGroupAt(i) - 1;
}

void AccountFolderPanel::UpdateGroupVisibility(const AccountEntry& entry) {
    const auto& entries = model_.Entries();
    // The entry is normally the model's own: its group is the nearest group
    // entry before it (two groups may even share a title).
    const AccountEntry* at = &entry;
    // The pointer test tells whether `entry` lives inside the model's vector. A copy is found
    // again by its title instead.
    if (entries.empty() || at < entries.data() || at >= entries.data() + entries.size())
        at = model_.FindGroup(entry.title);
    if (!at) return;
    std::size_t index = static_cast<std::size_t>(at - entries.data());
    while (index > 0 && entries[index].kind != EntryKind::Group) --index;
    if (entries[index].kind == EntryKind::Group) UpdateGroupAt(index);
}

std::size_t AccountFolderPanel::UpdateGroupAt(std::size_t index) {
    const auto& entries = model_.Entries();
    // In the roaming view while signed out, every row of the group is hidden, whatever the filter.
    const bool empty = roaming_ && !(actions_.signedIn && actions_.signedIn());
    const AccountEntry& group = entries[index];
    // The roaming view shows what the service holds.
    const auto shown = [this](const AccountEntry& e) {
        return !roaming_ || Accounts::OnService(e);
    };
    const bool expanded = !collapsed_.count(group.title);
    const bool groupMatches = filter_.empty() || Matches(group.tag);
    bool anyAccount = false;
    std::size_t j = index + 1;
    // A group's accounts are the run of account entries that follows it, up to the next group.
    for (; j < entries.size() && entries[j].kind == EntryKind::Account; ++j) {
        const bool matches = groupMatches || Matches(entries[j].tag);
        const bool show = !empty && shown(entries[j]) && matches;
        anyAccount = anyAccount || show;
        // A search shows what it found, even in a collapsed group.
        ShowRow(entries[j].tag, show && (expanded || !filter_.empty()));
    }
    // With an empty filter, groupMatches is true, so a group is shown even with no visible
    // accounts, unless the roaming view excludes it.
    ShowRow(group.tag, !empty && shown(group) && (groupMatches || anyAccount));
    return j;
}

void AccountFolderPanel::ShowRow(int tag, bool show) {
    CFolderElement* row = Element(tag);
    // SetVisible is called only on a real change, to avoid needless relayout.
    if (row && row->IsOwnVisible() != show) row->SetVisible(show);
}

void AccountFolderPanel::UpdateLoginPrompt() {
    const bool signedIn = actions_.signedIn && actions_.signedIn();
    if (auto* prompt = window_.FindControl("accountFolderLoginPrompt"))
        prompt->SetVisible(!signedIn && (!promptClosed_ || roaming_));
}

void AccountFolderPanel::SetFilter(const std::string& text) {
    std::string folded = SearchKey(text);
    // Identical folded text skips the full pass over all groups.
    if (folded == filter_) return;
    filter_ = std::move(folded);
    UpdateVisibility();
}

void AccountFolderPanel::ShowRoaming(bool roaming) {
    roaming_ = roaming;
    // When the call comes from code rather than a click, the matching option is selected here too.
    if (auto* option = window_.FindControl<UI::Option>(roaming ? "accountFolderDisplayWander"
                                                               : "accountFolderDisplayLocal");
        option && !option->IsSelected())
        option->Selected(true, false);
    UpdateLoginPrompt();
    UpdateVisibility();
}

void AccountFolderPanel::SignedInChanged() {
    UpdateLoginPrompt();
    UpdateVisibility();
}

void AccountFolderPanel::ToggleGroup(int tag) {
    const AccountEntry* entry = model_.Find(tag);
    CFolderElement* element = Element(tag);
    if (!entry || !element || entry->kind != EntryKind::Group) return;
    // Expanding happens when the title is currently in collapsed_. Toggling affects every group
    // with that title.
    const bool expand = collapsed_.count(entry->title) != 0;
    if (expand)
        collapsed_.erase(entry->title);
    else
        collapsed_.insert(entry->title);
    element->SetExpanded(expand);
    UpdateVisibility();
}

void AccountFolderPanel::ShowAccountFolder(bool show) {
    g_debug("account folder: %s", show ? "shown" : "hidden");
    // Hiding leaves the filter, page and collapsed state as they were.
    layout_->SetVisible(show);
    if (auto* option = window_.FindControl<UI::Option>("btnAccountBox");
        option && option->IsSelected() != show)
        option->Selected(show, false);
    if (!show) return;
    UpdateLoginPrompt();
    SwitchAccountFolderPage(true);
}

void AccountFolderPanel::SwitchAccountFolderPage(bool accounts) {
    const char* name = accounts ? "accountFolderAccountOption" : "accountFolderFavoritesOption";
    if (auto* option = window_.FindControl<UI::Option>(name); option && !option->IsSelected())
        option->Selected(true, false);
    // Both tab layouts switch together: index 0 is the accounts page and 1 is the favorites page.
    for (const char* tabs : {"accountFolderSwitch1", "accountFolderSwitch2"})
        if (auto* layout = window_.FindControl<UI::TabLayout>(tabs))
            layout->SelectItem(accounts ? 0 : 1);
    if (auto* edit = window_.FindControl("accountFolderSearchEdit")) edit->SetFocus();
}

// ---- tools --------------------------------------------------------------------------

void AccountFolderPanel::OnTool(UI::Notification& n) {
    // The tool button sits inside a row; the owning row supplies the tag, and rows of other lists
    // are ignored.
    CFolderElement* element = OwningFolderElement(n.sender);
    if (!element || element->GetOwnerList() != accountList_) return;
    const std::string tool = n.sender->GetName();
    const int tag = static_cast<int>(element->GetTag());
    // The name is copied because the sender control may be destroyed before the deferred call
    // runs.
    Defer([this, tool, tag] { RunTool(tool, tag); });
}

void AccountFolderPanel::RunTool(const std::string& tool, int tag) {
    // Adding a group needs no entry, so it runs even if the tag is gone.
    if (tool == "addGroup") return AddGroup();
    // The entry is looked up again: the list may have changed since the click.
    const AccountEntry* found = model_.Find(tag);
    if (!found) return;
    const AccountEntry entry = *found;  // a dialog's request may change the table
    const bool group = entry.kind == EntryKind::Group;
    if (group && tool == "editGroup") {
        IsDefaultGroup(entry.title) ? Notice(kGroupNoEditText) : EditEntry(entry);
    } else if (group && tool == "deleteGroup") {
        IsDefaultGroup(entry.title) ? Notice(kGroupNoDeleteText) : DeleteGroup(entry);
    } else if (!group && tool == "editItem") {
        EditEntry(entry);
    } else if (!group && tool == "deleteItem") {
        DeleteAccount(entry);
    } else if (!group && tool == "moveItem") {
        MoveAccount(entry);
    }
}

void AccountFolderPanel::AddGroup() {
    try {
        Dialog::CAddGroup dlg(window_.GetGtkWindow(), target_);
        dlg.CenterWindow();
        dlg.ShowModal();
    } catch (const UI::LayoutError& e) {
        g_warning("account folder: the add-group dialog: %s", e.what());
    }
}

void AccountFolderPanel::EditEntry(const AccountEntry& entry) {
    const bool group = entry.kind == EntryKind::Group;
    Dialog::EditValues values{StringMember(entry.record, "title"),
                              StringMember(entry.record, "userName"),
                              StringMember(entry.record, "password")};
    try {
        Dialog::CEditAccount dlg(window_.GetGtkWindow(), target_, entry.tag,
                                 group ? Dialog::EditTarget::Group : Dialog::EditTarget::Account,
                                 std::move(values));
        dlg.CenterWindow();
        dlg.ShowModal();
    } catch (const UI::LayoutError& e) {
        g_warning("account folder: the edit dialog: %s", e.what());
    }
}

void AccountFolderPanel::DeleteGroup(const AccountEntry& entry) {
    if (!Confirm(kDeleteGroupText)) return;
    // The title is written into the record so that the request names the group. A non-object
    // record is replaced by an empty object first.
    Json::Value record = entry.record.isObject() ? entry.record : Json::Value(Json::objectValue);
    record["title"] = entry.title;
    Dialog::SendAccountChange(target_, Protocol::kAccountOpDeleteGroup, entry.tag, record);
}

void AccountFolderPanel::DeleteAccount(const AccountEntry& entry) {
    if (!Confirm(kDeleteAccountText)) return;
    // Only the tag identifies the account; the record sent is empty.
    Dialog::SendAccountChange(target_, Protocol::kAccountOpDeleteAccount, entry.tag,
                              Json::Value(Json::objectValue));
}

std::vector<std::string> AccountFolderPanel::GroupTitles() const {
    std::vector<std::string> titles;
    // Titles are in model order, and duplicates are kept.
    for (const AccountEntry& e : model_.Entries())
        if (e.kind == EntryKind::Group) titles.push_back(e.title);
    return titles;
}

void AccountFolderPanel::MoveAccount(const AccountEntry& entry) {
    UI::Point at{-1, -1};
    // The position stays {-1, -1} when there is no row or no native window.
    if (CFolderElement* row = Element(entry.tag); row && window_.GetGtkWindow()) {
        // Just below the row, in screen coordinates.
        const UI::Rect window = window_.GetWindowRect();
        // The window's screen rectangle is added to the row's position, which turns it into screen
        // coordinates.
        at = {window.left + row->GetPos().left + 26, window.top + row->GetPos().bottom};
    }
    try {
        Dialog::CMoveAccount::Open(window_.GetGtkWindow(), target_, entry.tag, GroupTitles(), at);
    } catch (const UI::LayoutError& e) {
        g_warning("account folder: the move list: %s", e.what());
    }
}

bool AccountFolderPanel::OpenAccount(int tag) {
    const AccountEntry* entry = model_.Find(tag);
    if (!entry || entry->kind != EntryKind::Account) return false;
    // An account without an address opens nothing and returns false, before openAccount is called.
    if (StringMember(entry->record, "url").empty()) {
        g_warning("account folder: account %d has no address to open", tag);
        return false;
    }
    return actions_.openAccount && actions_.openAccount(entry->record);
}

bool AccountFolderPanel::Confirm(const std::string& text) {
    if (actions_.confirm) return actions_.confirm(text);
    // If the box cannot be built, the result stays -1, so a failure counts as "no". Only button 0
    // means yes.
    int result = -1;
    try {
        Dialog::MyMessageBox box(window_.GetGtkWindow(), 1, text, &result, 0);
    } catch (const UI::LayoutError& e) {
        g_warning("account folder: message box: %s", e.what());
    }
    return result == 0;
}

void AccountFolderPanel::Notice(const std::string& text) {
    if (actions_.notice) return actions_.notice(text);
    // Notice ignores the result; it is filled only because the box requires a place for it.
    int result = -1;
    try {
        Dialog::MyMessageBox box(window_.GetGtkWindow(), 2, text, &result, 1);
    } catch (const UI::LayoutError& e) {
        g_warning("account folder: message box: %s", e.what());
    }
}

}  // namespace Lumoba::Frame
