#pragma once
// The account folder's model: saved game-site logins ("accounts") in named
// groups. Each entry of the record table has a tag (unique; from a counter that
// restarts at 0 whenever the list is rebuilt, shared by groups and accounts), a
// table title (a group's own title; for an account, the title of its group) and
// its record, a JSON object with the fields of the service ("title", "url",
// "userName", "password", "pageUserId", "pagePasswordId", "accountGroupId",
// "accountChildId", "timestamp", ...). The entries are kept in display order:
// each group followed by its accounts.
//
// The local copy is accounts.xml in the data folder: despite its name, JSON text
// with tab indentation, {"accountGroups": [group ... "children": [account ...]]}.
// It is written (atomically, private) after every change and every rebuild, and
// before a tree from the service replaces the shown one. A copy that cannot be
// read as such a tree is kept aside, never overwritten, and the two default
// groups are shown instead.
//
// Every change is handed to the change sink with the service method's index and
// the record to send (accountGroup.save/delete/update, account.save/delete/
// update), the entry's tag travelling as the request's sub-id so that a save's
// reply finds its record again (OnSaveReply).
//
//   AccountModel model(dataFolder / "accounts.xml", &panel, sendChange);
//   model.LoadAccountList();
//   model.Apply(operation, tag, json);    // copy-data 1033
//   model.OnAccountTreeReply(reply);      // "account.get"
#include <json/value.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/protocol.h"

namespace Lumoba::Accounts {

inline constexpr std::string_view kRecentGroupTitle = "最近添加帐号";
inline constexpr std::string_view kUngroupedTitle = "未分组帐号";
inline constexpr const char* kAccountsFileName = "accounts.xml";

// The operations of copy-data 1033 (the low 8 bits of dwData; the tag above them).
enum class Operation : int {
    AddGroup = Protocol::kAccountOpAddGroup,
    AddAccount = Protocol::kAccountOpAddAccount,
    DeleteGroup = Protocol::kAccountOpDeleteGroup,
    DeleteAccount = Protocol::kAccountOpDeleteAccount,
    RenameGroup = Protocol::kAccountOpRenameGroup,
    EditAccount = Protocol::kAccountOpEditAccount,
    MoveAccount = Protocol::kAccountOpMoveAccount,
};

enum class EntryKind { Group, Account };

struct AccountEntry {
    int tag = 0;
    EntryKind kind = EntryKind::Group;
    std::string title;   // the table title: the group's title
    Json::Value record;  // a JSON object
};

// Told of every change of the display list, in the order they happen.
class IAccountListView {
  public:
    virtual ~IAccountListView() = default;
    virtual void Cleared() = 0;
    virtual void Inserted(std::size_t position, const AccountEntry& entry) = 0;
    virtual void Removed(int tag) = 0;
    virtual void Moved(int tag, std::size_t position) = 0;
    // The entry's record or title changed: its element shows the texts again.
    virtual void Refreshed(const AccountEntry& entry) = 0;
};

class AccountModel {
  public:
    // Sends one change to the service: method index, the entry's tag, the record.
    using ChangeSink = std::function<void(int methodIndex, int tag, const Json::Value& record)>;

    AccountModel(std::filesystem::path file, IAccountListView* view = nullptr,
                 ChangeSink sink = {});

    void SetView(IAccountListView* view) { view_ = view; }
    void SetChangeSink(ChangeSink sink) { sink_ = std::move(sink); }

    // The local copy, or the two default groups when there is none or it cannot
    // be used (it is then kept aside).
    void LoadAccountList();
    // Replaces the whole list with `tree`'s "accountGroups"; tags start at 0 in
    // list order. The local copy is written afterwards.
    void RebuildAccountList(const Json::Value& tree);
    // Copy-data 1033: operation and tag from dwData, the request's JSON text.
    // False when the request was malformed or named nothing (nothing changed).
    bool Apply(std::uint64_t dwData, std::string_view json);
    bool Apply(Operation operation, int tag, const Json::Value& request);

    // The reply of "account.get": the local copy is written, then the service's
    // tree replaces the list. An error reply or one without an "accountGroups"
    // array changes nothing.
    void OnAccountTreeReply(const Json::Value& reply);
    // The reply of a save: the record of `tag` (when it still exists) becomes the
    // reply, which carries the service's ids. Error replies change nothing.
    void OnSaveReply(int tag, const Json::Value& reply);

    // The list as the local copy holds it.
    Json::Value Tree() const;
    [[nodiscard]] bool SaveLocalCopy() const;

    const std::vector<AccountEntry>& Entries() const { return entries_; }
    const AccountEntry* Find(int tag) const;
    const AccountEntry* FindGroup(std::string_view title) const;
    const std::filesystem::path& File() const { return file_; }

  private:
    void Clear();
    void AddDefaultGroups();
    AccountEntry& Insert(std::size_t position, EntryKind kind, std::string title,
                         Json::Value record);
    void Remove(int tag);
    std::size_t IndexOf(int tag) const;
    // The position behind a group's last account.
    std::size_t EndOfGroup(std::string_view title) const;
    void Refresh(const AccountEntry& entry);
    void Send(int methodIndex, const AccountEntry& entry);
    void SaveAfterChange() const;

    bool AddGroup(const Json::Value& request);
    bool AddAccount(const Json::Value& request);
    bool DeleteGroup(const Json::Value& request);
    bool DeleteAccount(int tag);
    bool RenameGroup(int tag, const Json::Value& request);
    bool EditAccount(int tag, const Json::Value& request);
    bool MoveAccount(int tag, const Json::Value& request);

    std::filesystem::path file_;
    IAccountListView* view_;
    ChangeSink sink_;
    std::vector<AccountEntry> entries_;
    int nextTag_ = 0;
};

}  // namespace Lumoba::Accounts
