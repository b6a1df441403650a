#pragma once
// The account folder's model: saved game-site logins ("accounts") in named
// groups. The entries are kept in display order, each group followed by its
// accounts; an account belongs to the group before it, never to a group found
// by title (two groups may share a title, or have none). Each entry has a tag
// (unique for the model's life, never reused), a table title (a group's own
// title; for an account, the title of its group) and its record, a JSON object
// with the fields of the service ("title", "url", "userName", "password",
// "pageUserId", "pagePasswordId", "accountGroupId", "accountChildId",
// "timestamp", ...).
//
// The list is the local copy: accounts.xml in the data folder, despite its name
// JSON text with tab indentation, {"accountGroups": [group ... "children":
// [account ...]]}, written (atomically, private) after every change. It is read
// back whole up to kMaxAccountsFileBytes, the same limit it is written within. A
// copy that cannot be read as such a tree is kept aside, never overwritten, and
// the two default groups are shown instead.
//
// What the service has not confirmed is kept until it has: a record without its
// service id ("accountGroupId" of a group, "accountChildId" of an account) is
// still to be saved, a record changed since ("localChange": true in the file) is
// still to be updated, and a record deleted is kept in "localDeletes" until the
// service confirmed the delete. Whenever the change sink can send (a user is
// signed in), these go out as the operations they were (accountGroup.save/
// update/delete, account.save/update/delete); an account waits for its group's
// id. Each request carries a request id that never repeats in the process, so a
// late reply reaches only the record that asked (OnReply).
//
// The service's tree (OnAccountTreeReply) replaces what the service confirmed
// and keeps what it has not: local-only records and local changes stay, placed
// in their groups, and are sent.
//
//   AccountModel model(dataFolder / "accounts.xml", &panel, sendChange);
//   model.LoadAccountList();
//   model.Apply(operation, tag, json);    // copy-data 1033
//   model.OnAccountTreeReply(reply);      // "account.get"
//   model.OnReply(requestId, reply);      // the save, update and delete calls
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/protocol.h"

namespace Lumoba::Accounts {

inline constexpr std::string_view kRecentGroupTitle = "最近添加帐号";
inline constexpr std::string_view kUngroupedTitle = "未分组帐号";
inline constexpr const char* kAccountsFileName = "accounts.xml";
// Largest local copy: a tree whose text would be longer is not written (the
// previous copy stays), and a longer file is not read.
inline constexpr std::size_t kMaxAccountsFileBytes = 32u << 20;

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
    std::string title;     // the table title: the group's title
    Json::Value record;    // a JSON object
    bool changed = false;  // changed since the service last confirmed it
    int revision = 0;      // counts the local changes
    int request = 0;       // the request id of the call in flight, 0 for none
};

// True when the service has the entry (it carries the service's id).
bool OnService(const AccountEntry& entry);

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
    // Sends one change to the service: method index, the request id (never
    // repeated in the process; the reply names it), the record. False when it was
    // not sent (nobody signed in): the change stays pending.
    using ChangeSink =
        std::function<bool(int methodIndex, std::int32_t requestId, const Json::Value& record)>;

    AccountModel(std::filesystem::path file, IAccountListView* view = nullptr,
                 ChangeSink sink = {});

    void SetView(IAccountListView* view) { view_ = view; }
    void SetChangeSink(ChangeSink sink) { sink_ = std::move(sink); }

    // The local copy, or the two default groups when there is none or it cannot
    // be used (it is then kept aside).
    void LoadAccountList();
    // Replaces the whole list with `tree`'s "accountGroups" (records marked
    // "localChange" and the "localDeletes" stay pending); new tags in list order.
    // The local copy is written afterwards.
    void RebuildAccountList(const Json::Value& tree);
    // Copy-data 1033: operation and tag from dwData, the request's JSON text.
    // False when the request was malformed or named nothing (nothing changed).
    bool Apply(std::uint64_t dwData, std::string_view json);
    bool Apply(Operation operation, int tag, const Json::Value& request);

    // The reply of "account.get": the service's tree replaces what the service
    // confirmed; local-only records and local changes stay and are sent. An
    // error reply or one without an "accountGroups" array changes nothing.
    void OnAccountTreeReply(const Json::Value& reply);
    // The reply of a save, update or delete, by its request id. A save's reply
    // carries the service's ids and becomes the record (when it was not changed
    // since); a confirmed update or delete is no longer pending. Replies of
    // unknown or finished requests are ignored; an error reply to a save leaves
    // the record to be saved, one to an update or delete ends it (the service
    // refused it; the local record stays as it is).
    void OnReply(std::int32_t requestId, const Json::Value& reply);
    // Sends what the service has not confirmed and is not in flight, once the
    // service's tree of this sign-in has been merged (before that, what the
    // service holds is not known).
    void SendPending();
    // Nobody is signed in any more: nothing is sent until the next tree.
    void SignedOut() { synced_ = false; }

    // The list as the local copy holds it.
    Json::Value Tree() const;
    [[nodiscard]] bool SaveLocalCopy() const;

    const std::vector<AccountEntry>& Entries() const { return entries_; }
    // Records deleted here whose delete the service has not confirmed.
    std::size_t PendingDeletes() const { return deletes_.size(); }
    const AccountEntry* Find(int tag) const;
    const AccountEntry* FindGroup(std::string_view title) const;
    const std::filesystem::path& File() const { return file_; }

  private:
    void Clear();
    void AddDefaultGroups();
    struct Deleted {
        EntryKind kind;
        Json::Value record;
        int request = 0;
    };
    struct Request {
        int methodIndex;
        int tag;  // 0 for a delete
        int revision;
    };

    AccountEntry& Insert(std::size_t position, EntryKind kind, std::string title,
                         Json::Value record, int tag = -1);
    void Remove(int tag);
    std::size_t IndexOf(int tag) const;
    // The group an account at `index` belongs to (the nearest group before it).
    std::size_t GroupOf(std::size_t index) const;
    // The position behind the accounts of the group at `group`.
    std::size_t EndOfGroupAt(std::size_t group) const;
    std::size_t FindGroupIndex(std::string_view title) const;
    // The ungrouped accounts' group, made when missing.
    std::size_t UngroupedGroup();
    void MoveEntry(std::size_t from, std::size_t to);
    void MarkChanged(AccountEntry& entry);
    void Refresh(const AccountEntry& entry);
    // A request id for `methodIndex`; false when it was not sent.
    bool Send(int methodIndex, const Json::Value& record, int tag, int revision, int& request);
    void ForgetDelete(const Deleted& deleted);
    void Merge(const Json::Value& tree);
    void SaveAfterChange() const;

    bool AddGroup(const Json::Value& request);
    bool AddAccount(const Json::Value& request);
    bool DeleteGroup(int tag, const Json::Value& request);
    bool DeleteAccount(int tag);
    bool RenameGroup(int tag, const Json::Value& request);
    bool EditAccount(int tag, const Json::Value& request);
    bool MoveAccount(int tag, const Json::Value& request);

    std::filesystem::path file_;
    IAccountListView* view_;
    ChangeSink sink_;
    std::vector<AccountEntry> entries_;
    std::vector<Deleted> deletes_;
    std::map<std::int32_t, Request> requests_;
    int nextTag_ = 0;
    int repliesSinceSave_ = 0;
    bool synced_ = false;
};

}  // namespace Lumoba::Accounts
