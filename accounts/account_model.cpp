#include "accounts/account_model.h"

#include <glib.h>
#include <json/writer.h>

#include <algorithm>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/damaged_file.h"
#include "platform/json_text.h"
#include "service/router_method.h"

namespace Lumoba::Accounts {

namespace {

// Largest local copy read; a larger file is not a tree this program wrote.
constexpr std::size_t kMaxAccountsFileBytes = 32u << 20;

bool IsErrorReply(const Json::Value& reply) { return reply.isObject() && reply.isMember("code"); }

// The text of a string member, or nullptr when it is missing or of another type.
const Json::Value* TextMember(const Json::Value& request, const char* name) {
    if (!request.isObject()) return nullptr;
    const Json::Value& v = request[name];
    return v.isString() ? &v : nullptr;
}

}  // namespace

AccountModel::AccountModel(std::filesystem::path file, IAccountListView* view, ChangeSink sink)
    : file_(std::move(file)), view_(view), sink_(std::move(sink)) {}

// ---- the list ---------------------------------------------------------------------

void AccountModel::Clear() {
    entries_.clear();
    nextTag_ = 0;
    if (view_) view_->Cleared();
}

void AccountModel::AddDefaultGroups() {
    for (std::string_view title : {kRecentGroupTitle, kUngroupedTitle}) {
        Json::Value record(Json::objectValue);
        record["title"] = std::string(title);
        Refresh(Insert(entries_.size(), EntryKind::Group, std::string(title), std::move(record)));
    }
}

AccountEntry& AccountModel::Insert(std::size_t position, EntryKind kind, std::string title,
                                   Json::Value record) {
    position = std::min(position, entries_.size());
    AccountEntry entry{nextTag_++, kind, std::move(title), std::move(record)};
    auto it =
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
    if (view_) view_->Inserted(position, *it);
    return *it;
}

void AccountModel::Remove(int tag) {
    const std::size_t i = IndexOf(tag);
    if (i == entries_.size()) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    if (view_) view_->Removed(tag);
}

std::size_t AccountModel::IndexOf(int tag) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].tag == tag) return i;
    return entries_.size();
}

std::size_t AccountModel::EndOfGroup(std::string_view title) const {
    std::size_t end = entries_.size();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].kind != EntryKind::Group || entries_[i].title != title) continue;
        end = i + 1;
        while (end < entries_.size() && entries_[end].kind == EntryKind::Account) ++end;
        break;
    }
    return end;
}

const AccountEntry* AccountModel::Find(int tag) const {
    const std::size_t i = IndexOf(tag);
    return i == entries_.size() ? nullptr : &entries_[i];
}

const AccountEntry* AccountModel::FindGroup(std::string_view title) const {
    for (const AccountEntry& e : entries_)
        if (e.kind == EntryKind::Group && e.title == title) return &e;
    return nullptr;
}

void AccountModel::Refresh(const AccountEntry& entry) {
    if (view_) view_->Refreshed(entry);
}

void AccountModel::Send(int methodIndex, const AccountEntry& entry) {
    if (sink_) sink_(methodIndex, entry.tag, entry.record);
}

// ---- loading and rebuilding -------------------------------------------------------

void AccountModel::LoadAccountList() {
    Clear();
    std::error_code ec;
    if (std::filesystem::exists(file_, ec)) {
        const auto text = Platform::ReadWholeFile(file_, kMaxAccountsFileBytes);
        const auto tree = text ? Platform::ParseJson(*text) : std::nullopt;
        if (tree && tree->isObject() && (*tree)["accountGroups"].isArray()) {
            RebuildAccountList(*tree);
            return;
        }
        g_warning(
            "accounts: %s is not an account tree; it is kept aside and the default "
            "groups are shown",
            file_.c_str());
        if (!Platform::KeepDamagedFileAside(file_))
            g_warning("accounts: %s could not be kept aside; it is left as it is", file_.c_str());
    }
    AddDefaultGroups();
}

void AccountModel::RebuildAccountList(const Json::Value& tree) {
    Clear();
    const Json::Value& groups =
        tree.isObject() ? tree["accountGroups"] : Json::Value::nullSingleton();
    if (groups.isArray()) {
        for (const Json::Value& item : groups) {
            if (!item.isObject()) continue;
            Json::Value group = item;
            group.removeMember("children");
            const Json::Value* title = TextMember(group, "title");
            const std::string groupTitle = title ? title->asString() : std::string();
            Refresh(Insert(entries_.size(), EntryKind::Group, groupTitle, std::move(group)));
            const Json::Value& children = item["children"];
            if (!children.isArray()) continue;
            for (const Json::Value& child : children) {
                if (!child.isObject()) continue;
                Refresh(Insert(entries_.size(), EntryKind::Account, groupTitle, child));
            }
        }
    }
    SaveAfterChange();
}

void AccountModel::OnAccountTreeReply(const Json::Value& reply) {
    if (!reply.isObject() || IsErrorReply(reply) || !reply["accountGroups"].isArray()) {
        g_warning("accounts: the service's account tree was not usable; the list stays");
        return;
    }
    SaveAfterChange();  // the local copy holds what was shown before the reply
    RebuildAccountList(reply);
}

void AccountModel::OnSaveReply(int tag, const Json::Value& reply) {
    const std::size_t i = IndexOf(tag);
    if (i == entries_.size() || !reply.isObject() || IsErrorReply(reply)) return;
    entries_[i].record = reply;
    Refresh(entries_[i]);
    SaveAfterChange();
}

// ---- the local copy ---------------------------------------------------------------

Json::Value AccountModel::Tree() const {
    Json::Value tree(Json::objectValue);
    Json::Value& groups = tree["accountGroups"] = Json::Value(Json::arrayValue);
    for (const AccountEntry& group : entries_) {
        if (group.kind != EntryKind::Group) continue;
        Json::Value item = group.record;
        Json::Value& children = item["children"] = Json::Value(Json::arrayValue);
        for (const AccountEntry& account : entries_)
            if (account.kind == EntryKind::Account && account.title == group.title)
                children.append(account.record);
        groups.append(std::move(item));
    }
    return tree;
}

bool AccountModel::SaveLocalCopy() const {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "\t";
    writer["emitUTF8"] = true;
    return Platform::WriteFileAtomically(file_, Json::writeString(writer, Tree()) + "\n");
}

void AccountModel::SaveAfterChange() const {
    if (!SaveLocalCopy()) g_warning("accounts: %s could not be written", file_.c_str());
}

// ---- operations ---------------------------------------------------------------------

bool AccountModel::Apply(std::uint64_t dwData, std::string_view json) {
    const auto request = Platform::ParseJson(json);
    if (!request || !request->isObject()) {
        g_warning("accounts: change request %d without a JSON object ignored",
                  Protocol::AccountChangeOperation(dwData));
        return false;
    }
    return Apply(static_cast<Operation>(Protocol::AccountChangeOperation(dwData)),
                 Protocol::AccountChangeTag(dwData), *request);
}

bool AccountModel::Apply(Operation operation, int tag, const Json::Value& request) {
    bool changed = false;
    switch (operation) {
        case Operation::AddGroup:
            changed = AddGroup(request);
            break;
        case Operation::AddAccount:
            changed = AddAccount(request);
            break;
        case Operation::DeleteGroup:
            changed = DeleteGroup(request);
            break;
        case Operation::DeleteAccount:
            changed = DeleteAccount(tag);
            break;
        case Operation::RenameGroup:
            changed = RenameGroup(tag, request);
            break;
        case Operation::EditAccount:
            changed = EditAccount(tag, request);
            break;
        case Operation::MoveAccount:
            changed = MoveAccount(tag, request);
            break;
        default:
            g_warning("accounts: unknown change operation %d ignored", static_cast<int>(operation));
            return false;
    }
    if (changed) SaveAfterChange();
    return changed;
}

bool AccountModel::AddGroup(const Json::Value& request) {
    const Json::Value* title = TextMember(request, "title");
    if (!title || title->asString().empty() || FindGroup(title->asString())) return false;
    Json::Value record(Json::objectValue);
    record["title"] = *title;
    // A new group goes behind the last group's accounts.
    const AccountEntry& entry =
        Insert(entries_.size(), EntryKind::Group, title->asString(), std::move(record));
    Refresh(entry);
    Send(Service::kAccountGroupSave, entry);
    return true;
}

bool AccountModel::AddAccount(const Json::Value& request) {
    Json::Value record(Json::objectValue);
    for (const char* name :
         {"url", "title", "pageUserId", "pagePasswordId", "userName", "password"})
        if (const Json::Value* v = TextMember(request, name)) record[name] = *v;
    if (record.empty()) return false;
    // A new account belongs to the ungrouped accounts; without that group (a tree
    // from the service may lack it) the group is made first.
    if (!FindGroup(kUngroupedTitle)) {
        Json::Value group(Json::objectValue);
        group["title"] = std::string(kUngroupedTitle);
        const AccountEntry& made =
            Insert(entries_.size(), EntryKind::Group, std::string(kUngroupedTitle), group);
        Refresh(made);
        Send(Service::kAccountGroupSave, made);
    }
    if (const AccountEntry* group = FindGroup(kUngroupedTitle);
        group && group->record.isMember("accountGroupId"))
        record["accountGroupId"] = group->record["accountGroupId"];
    const AccountEntry& entry = Insert(EndOfGroup(kUngroupedTitle), EntryKind::Account,
                                       std::string(kUngroupedTitle), std::move(record));
    Refresh(entry);
    Send(Service::kAccountSave, entry);
    return true;
}

bool AccountModel::DeleteGroup(const Json::Value& request) {
    const Json::Value* title = TextMember(request, "title");
    if (!title) return false;
    const AccountEntry* group = FindGroup(title->asString());
    if (!group) return false;
    const std::string oldTitle = group->title;
    const AccountEntry deleted = *group;
    Remove(group->tag);
    // Its accounts are kept: they go to the ungrouped accounts (a group made again
    // when it was the ungrouped group itself that went).
    const bool hasAccounts = std::any_of(
        entries_.begin(), entries_.end(),
        [&](const AccountEntry& e) { return e.kind == EntryKind::Account && e.title == oldTitle; });
    if (hasAccounts && !FindGroup(kUngroupedTitle)) {
        Json::Value record(Json::objectValue);
        record["title"] = std::string(kUngroupedTitle);
        const AccountEntry& made =
            Insert(entries_.size(), EntryKind::Group, std::string(kUngroupedTitle), record);
        Refresh(made);
        Send(Service::kAccountGroupSave, made);
    }
    const AccountEntry* ungrouped = FindGroup(kUngroupedTitle);
    std::vector<int> moved;
    for (AccountEntry& e : entries_) {
        if (e.kind != EntryKind::Account || e.title != oldTitle) continue;
        e.title = std::string(kUngroupedTitle);
        if (ungrouped && ungrouped->record.isMember("accountGroupId"))
            e.record["accountGroupId"] = ungrouped->record["accountGroupId"];
        else
            e.record.removeMember("accountGroupId");
        moved.push_back(e.tag);
    }
    for (int tag : moved) {
        // Behind the ungrouped group's accounts (the list stays grouped).
        const std::size_t from = IndexOf(tag);
        AccountEntry entry = std::move(entries_[from]);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(from));
        const std::size_t to = EndOfGroup(kUngroupedTitle);
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(to), std::move(entry));
        if (view_) view_->Moved(tag, to);
        Refresh(entries_[to]);
    }
    Send(Service::kAccountGroupDelete, deleted);
    return true;
}

bool AccountModel::DeleteAccount(int tag) {
    const AccountEntry* entry = Find(tag);
    if (!entry || entry->kind != EntryKind::Account) return false;
    Send(Service::kAccountDelete, *entry);
    Remove(tag);
    return true;
}

bool AccountModel::RenameGroup(int tag, const Json::Value& request) {
    const Json::Value* title = TextMember(request, "title");
    const std::size_t i = IndexOf(tag);
    if (!title || title->asString().empty() || i == entries_.size() ||
        entries_[i].kind != EntryKind::Group)
        return false;
    const std::string newTitle = title->asString();
    const std::string oldTitle = entries_[i].title;
    if (newTitle == oldTitle) return false;
    // Two groups of one title would share their accounts.
    if (FindGroup(newTitle)) return false;
    entries_[i].title = newTitle;
    entries_[i].record["title"] = newTitle;
    // The group's accounts stay with it.
    for (AccountEntry& e : entries_)
        if (e.kind == EntryKind::Account && e.title == oldTitle) {
            e.title = newTitle;
            Refresh(e);
        }
    Refresh(entries_[i]);
    Send(Service::kAccountGroupUpdate, entries_[i]);
    return true;
}

bool AccountModel::EditAccount(int tag, const Json::Value& request) {
    const std::size_t i = IndexOf(tag);
    if (i == entries_.size() || entries_[i].kind != EntryKind::Account) return false;
    bool any = false;
    for (const char* name : {"title", "userName", "password"}) {
        if (const Json::Value* v = TextMember(request, name)) {
            entries_[i].record[name] = *v;
            any = true;
        }
    }
    if (!any) return false;
    Refresh(entries_[i]);
    Send(Service::kAccountUpdate, entries_[i]);
    return true;
}

bool AccountModel::MoveAccount(int tag, const Json::Value& request) {
    const Json::Value* title = TextMember(request, "title");
    const std::size_t from = IndexOf(tag);
    if (!title || from == entries_.size() || entries_[from].kind != EntryKind::Account)
        return false;
    const AccountEntry* target = FindGroup(title->asString());
    if (!target) return false;
    const Json::Value groupId = target->record["accountGroupId"];
    AccountEntry entry = std::move(entries_[from]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(from));
    entry.title = title->asString();
    if (groupId.isNull())
        entry.record.removeMember("accountGroupId");
    else
        entry.record["accountGroupId"] = groupId;
    const std::size_t to = EndOfGroup(entry.title);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(to), std::move(entry));
    if (view_) view_->Moved(tag, to);
    Refresh(entries_[to]);
    Send(Service::kAccountUpdate, entries_[to]);
    return true;
}

}  // namespace Lumoba::Accounts
