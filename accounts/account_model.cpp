/*
 * Keeps the account list as one vector in display order, each group followed by its accounts, and
 * mirrors every change to an optional view, to the local JSON copy and, as requests, to the
 * service through the change sink. Apply runs the user's operations: they edit entries, mark them
 * changed or queue deletes, then call SendPending. SendPending sends saves, updates and deletes
 * only once Merge has set synced_, and it records each request in requests_ under its request id.
 * OnReply matches each reply to its request by id and revision, ends or keeps the pending state,
 * and writes the copy from time to time. LoadAccountList and RebuildAccountList restore the
 * entries, their change markers and the queued deletes from the file, and OnAccountTreeReply
 * merges the service's tree while keeping unconfirmed local work.
 */
#include "accounts/account_model.h"

#include <glib.h>
#include <json/writer.h>

#include <algorithm>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/atomic_file.h"
#include "platform/damaged_file.h"
#include "platform/json_text.h"
#include "service/router_method.h"

namespace Lumoba::Accounts {

namespace {

// Members of the local copy that are this program's own, never sent.
constexpr const char* kChangedMember = "localChange";
// Neither member is ever sent: RebuildAccountList strips kChangedMember from each record on
// reading, Tree adds it only to the written copy, and kDeletesMember exists only at the top level
// of the file.
constexpr const char* kDeletesMember = "localDeletes";
// A confirmation is written to the local copy at least this often.
constexpr int kRepliesPerSave = 64;

// Any object with a "code" member counts as a refusal, whatever its value. A reply that is not an
// object at all is treated by OnReply as a failed call instead, which is sent again.
bool IsErrorReply(const Json::Value& reply) { return reply.isObject() && reply.isMember("code"); }

// The text of a string member, or nullptr when it is missing or of another type.
const Json::Value* TextMember(const Json::Value& request, const char* name) {
    if (!request.isObject()) return nullptr;
    // On a const Value, operator[] yields the null value for a missing member and inserts nothing,
    // so the request is not altered.
    const Json::Value& v = request[name];
    return v.isString() ? &v : nullptr;
}

const char* IdMember(EntryKind kind) {
    // An account record may also carry "accountGroupId" naming its group, so only "accountChildId"
    // identifies an account.
    return kind == EntryKind::Group ? "accountGroupId" : "accountChildId";
}

const Json::Value& IdOf(EntryKind kind, const Json::Value& record) {
    if (!record.isObject()) return Json::Value::nullSingleton();
    const Json::Value& id = record[IdMember(kind)];
    // An empty string counts as no id, as do other types: 12 and "abc" are ids, while "" and 1.5
    // are not, and such a record is treated as not yet saved.
    return id.isIntegral() || (id.isString() && !id.asString().empty())
               ? id
               : Json::Value::nullSingleton();
}

bool IsDefaultTitle(std::string_view title) {
    return title == kRecentGroupTitle || title == kUngroupedTitle;
}

// Request ids for the process's life: 1 .. the largest sub-id a request
// identifier carries. Once they are used up, requests go with 0, whose replies
// match nothing.
std::int32_t NextRequestId() {
    // The counter is a function-local static, shared by every model in the process, so request ids
    // differ across models too.
    static std::int32_t next = 0;
    constexpr std::int32_t kLast = 0x7FFFFF;
    // Once kLast ids are handed out, every later call returns 0. Send then registers nothing and
    // the entry's request stays 0, so its change remains pending.
    if (next >= kLast) return 0;
    return ++next;
}

}  // namespace

// Only the presence of a valid id decides this, not any change flag.
bool OnService(const AccountEntry& entry) { return !IdOf(entry.kind, entry.record).isNull(); }

AccountModel::AccountModel(std::filesystem::path file, IAccountListView* view, ChangeSink sink)
    : file_(std::move(file)), view_(view), sink_(std::move(sink)) {}

// ---- the list ---------------------------------------------------------------------

void AccountModel::Clear() {
    entries_.clear();
    deletes_.clear();
    // nextTag_ is kept, so tags given after a clear never repeat earlier ones.
    if (view_) view_->Cleared();
}

void AccountModel::AddDefaultGroups() {
    // Both defaults are appended with a title-only record and no id, so SendPending saves them
    // once the model is synced.
    for (std::string_view title : {kRecentGroupTitle, kUngroupedTitle}) {
        Json::Value record(Json::objectValue);
        record["title"] = std::string(title);
        Refresh(Insert(entries_.size(), EntryKind::Group, std::string(title), std::move(record)));
    }
}

AccountEntry& AccountModel::Insert(std::size_t position, EntryKind kind, std::string title,
                                   Json::Value record, int tag) {
    // Positions past the end are clamped, so callers may pass any index.
    position = std::min(position, entries_.size());
    // A non-negative tag keeps an entry's identity (Merge passes local tags); otherwise a new tag
    // is drawn.
    AccountEntry entry{tag >= 0 ? tag : nextTag_++, kind, std::move(title), std::move(record)};
    auto it =
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
    // The view learns of the insertion before the caller fills in or changes the record, which is
    // why callers follow with Refresh.
    if (view_) view_->Inserted(position, *it);
    return *it;
}

void AccountModel::Remove(int tag) {
    const std::size_t i = IndexOf(tag);
    // An unknown tag is ignored silently.
    if (i == entries_.size()) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    if (view_) view_->Removed(tag);
}

std::size_t AccountModel::IndexOf(int tag) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].tag == tag) return i;
    // entries_.size() is the "not found" result of every lookup here.
    return entries_.size();
}

std::size_t AccountModel::GroupOf(std::size_t index) const {
    // Walks back to the nearest group. For example, with [G0, A1, A2, G3], GroupOf(2) gives 0; an
    // out-of-range index, or an index with no group before it, gives entries_.size().
    while (index > 0 && index < entries_.size() && entries_[index].kind != EntryKind::Group)
        --index;
    return index < entries_.size() && entries_[index].kind == EntryKind::Group ? index
                                                                               : entries_.size();
}

std::size_t AccountModel::EndOfGroupAt(std::size_t group) const {
    if (group >= entries_.size()) return entries_.size();
    // For example, with [G0, A1, A2, G3], EndOfGroupAt(0) gives 3. An empty group gives group + 1.
    std::size_t end = group + 1;
    while (end < entries_.size() && entries_[end].kind == EntryKind::Account) ++end;
    return end;
}

std::size_t AccountModel::FindGroupIndex(std::string_view title) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].kind == EntryKind::Group && entries_[i].title == title) return i;
    return entries_.size();
}

std::size_t AccountModel::UngroupedGroup() {
    // The first group with that title wins, even if several share it.
    const std::size_t found = FindGroupIndex(kUngroupedTitle);
    if (found != entries_.size()) return found;
    Json::Value record(Json::objectValue);
    record["title"] = std::string(kUngroupedTitle);
    Refresh(Insert(entries_.size(), EntryKind::Group, std::string(kUngroupedTitle), record));
    // The group was appended, so it is the last entry.
    return entries_.size() - 1;
}

void AccountModel::MoveEntry(std::size_t from, std::size_t to) {
    AccountEntry entry = std::move(entries_[from]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(from));
    // `to` is a position in the list before removal. For example, from 1 to 4 in five entries:
    // after the erase the entry goes to 3, just ahead of what was at 4.
    if (to > from) --to;
    to = std::min(to, entries_.size());
    const int tag = entry.tag;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(to), std::move(entry));
    // The view gets the final position after both steps.
    if (view_) view_->Moved(tag, to);
}

void AccountModel::MarkChanged(AccountEntry& entry) {
    entry.changed = true;
    // The revision lets OnReply tell whether a reply answers the newest edit or an older one.
    ++entry.revision;
}

const AccountEntry* AccountModel::Find(int tag) const {
    const std::size_t i = IndexOf(tag);
    return i == entries_.size() ? nullptr : &entries_[i];
}

const AccountEntry* AccountModel::FindGroup(std::string_view title) const {
    const std::size_t i = FindGroupIndex(title);
    return i == entries_.size() ? nullptr : &entries_[i];
}

void AccountModel::Refresh(const AccountEntry& entry) {
    if (view_) view_->Refreshed(entry);
}

bool AccountModel::Send(int methodIndex, const Json::Value& record, int tag, int revision,
                        int& request) {
    if (!sink_) return false;
    // The id is drawn before sending, so a send the sink refuses still uses up an id.
    const std::int32_t id = NextRequestId();
    if (!sink_(methodIndex, id, record)) return false;
    request = id;
    // Only a sent request with a real id is tracked, and only then does the entry count as in
    // flight.
    if (id != 0) requests_[id] = Request{methodIndex, tag, revision};
    return true;
}

void AccountModel::SendPending() {
    // Before the merged tree (or after SignedOut), what the service holds is unknown, so nothing
    // is sent.
    if (!sink_ || !synced_) return;
    // Deletes go first. The first send that fails stops the whole pass, since the remaining ones
    // would fail too.
    for (Deleted& d : deletes_) {
        if (d.request != 0) continue;
        const int index =
            d.kind == EntryKind::Group ? Service::kAccountGroupDelete : Service::kAccountDelete;
        if (!Send(index, d.record, 0, 0, d.request)) return;  // nobody to send to
    }
    const Json::Value* groupId = nullptr;
    for (AccountEntry& e : entries_) {
        const bool group = e.kind == EntryKind::Group;
        // groupId points into the nearest preceding group's record. It is updated even when that
        // group is in flight, so its accounts wait while its id is still null.
        if (group) groupId = &IdOf(EntryKind::Group, e.record);
        if (e.request != 0) continue;
        if (!group) {
            // An account waits for its group's id; sent, it names its group.
            if (!groupId || groupId->isNull()) continue;
            // The group id is written only into an account that is about to be saved or updated.
            // An untouched account keeps its record as the service gave it.
            if ((e.changed || !OnService(e)) && e.record.get("accountGroupId", {}) != *groupId)
                e.record["accountGroupId"] = *groupId;
        }
        int index = 0;
        // No id means save; an id plus a local change means update; 0 means nothing to send.
        if (!OnService(e))
            index = group ? Service::kAccountGroupSave : Service::kAccountSave;
        else if (e.changed)
            index = group ? Service::kAccountGroupUpdate : Service::kAccountUpdate;
        if (index == 0) continue;
        if (!Send(index, e.record, e.tag, e.revision, e.request)) return;
    }
}

void AccountModel::ForgetDelete(const Deleted& deleted) {
    // The element is matched by address, so only that exact element goes, even if another queued
    // delete has an equal record. Callers must not use `deleted` afterwards.
    deletes_.erase(std::remove_if(deletes_.begin(), deletes_.end(),
                                  [&](const Deleted& d) { return &d == &deleted; }),
                   deletes_.end());
}

// ---- loading and rebuilding -------------------------------------------------------

void AccountModel::LoadAccountList() {
    Clear();
    std::error_code ec;
    // A filesystem error counts as a missing file: the defaults are shown and the file is left
    // untouched.
    if (std::filesystem::exists(file_, ec)) {
        const auto text = Platform::ReadWholeFile(file_, kMaxAccountsFileBytes);
        std::string error = text ? std::string() : "unreadable or longer than the limit";
        const auto tree = text
                              ? Platform::ParseJson(
                                    *text, {kMaxAccountsFileBytes, Platform::kMaxJsonDepth}, &error)
                              : std::nullopt;
        // Valid JSON of any other shape counts as damaged, just like unreadable text.
        if (tree && tree->isObject() && (*tree)["accountGroups"].isArray()) {
            RebuildAccountList(*tree);
            return;
        }
        g_warning(
            "accounts: %s is not an account tree (%s); it is kept aside and the default "
            "groups are shown",
            file_.c_str(), error.c_str());
        // Nothing is written here in either case, so the default groups reach the file only with
        // the next change.
        if (!Platform::KeepDamagedFileAside(file_))
            g_warning("accounts: %s could not be kept aside; it is left as it is", file_.c_str());
    }
    AddDefaultGroups();
}

void AccountModel::RebuildAccountList(const Json::Value& tree) {
    Clear();
    // A tree that is not an object leaves the list empty; no default groups are added here.
    const Json::Value& groups =
        tree.isObject() ? tree["accountGroups"] : Json::Value::nullSingleton();
    // Takes the program's own marker off a record.
    const auto take = [](Json::Value record, EntryKind kind, AccountEntry& into) {
        const Json::Value& marker = record[kChangedMember];
        // The marker counts only for records with a service id. A local-only record is saved
        // anyway, so its changed flag stays false.
        into.changed = marker.isBool() && marker.asBool() && OnService({0, kind, {}, record});
        record.removeMember(kChangedMember);
        into.record = std::move(record);
    };
    if (groups.isArray()) {
        for (const Json::Value& item : groups) {
            if (!item.isObject()) continue;
            Json::Value group = item;
            // The group's entry holds only its own fields; Tree puts "children" back when writing.
            group.removeMember("children");
            const Json::Value* title = TextMember(group, "title");
            const std::string groupTitle = title ? title->asString() : std::string();
            // The entry is inserted with an empty record and filled by take, so Refresh tells the
            // view of the real record.
            AccountEntry& g = Insert(entries_.size(), EntryKind::Group, groupTitle, {});
            take(std::move(group), EntryKind::Group, g);
            Refresh(g);
            const Json::Value& children = item["children"];
            if (!children.isArray()) continue;
            for (const Json::Value& child : children) {
                if (!child.isObject()) continue;
                // An account's table title is the title of the group it follows.
                AccountEntry& a = Insert(entries_.size(), EntryKind::Account, groupTitle, {});
                take(child, EntryKind::Account, a);
                Refresh(a);
            }
        }
    }
    // The conditional yields a copy bound to the const reference, which lives to the end of the
    // scope.
    const Json::Value& deletes = tree.isObject() ? tree[kDeletesMember] : Json::Value();
    if (deletes.isArray()) {
        for (const Json::Value& d : deletes) {
            if (!d.isObject()) continue;
            for (EntryKind kind : {EntryKind::Group, EntryKind::Account}) {
                // For example, {"accountGroupId":3,"accountChildId":9} is queued as an account
                // delete, {"accountGroupId":3} as a group delete, and a record with neither id is
                // dropped.
                if (IdOf(kind, d).isNull()) continue;
                // An account record names its group too: a group is one without an
                // account id.
                if (kind == EntryKind::Group && !IdOf(EntryKind::Account, d).isNull()) continue;
                deletes_.push_back({kind, d});
                break;
            }
        }
    }
    // Rebuilt entries all have request 0, so everything pending is sent again. The write also
    // drops the records that were skipped.
    SaveAfterChange();
}

void AccountModel::OnAccountTreeReply(const Json::Value& reply) {
    if (!reply.isObject() || IsErrorReply(reply) || !reply["accountGroups"].isArray()) {
        // synced_ is left as it was, so an unusable tree never enables sending.
        g_warning("accounts: the service's account tree was not usable; the list stays");
        return;
    }
    Merge(reply);
    SaveAfterChange();
    // Merge has just set synced_, so this is the first point at which the sign-in's pending work
    // can go out.
    SendPending();
}

namespace {

// A service id as a map key ("i12", "sabc"); empty for none.
std::string IdKey(EntryKind kind, const Json::Value& record) {
    const Json::Value& id = IdOf(kind, record);
    if (id.isNull()) return {};
    const std::string prefix = kind == EntryKind::Group ? "g" : "a";
    // For example, group id 12 gives "gi12" and account id "abc" gives "asabc". The type letter
    // keeps the integer 12 and the string "12" apart.
    return prefix + (id.isString() ? "s" + id.asString() : "i" + std::to_string(id.asInt64()));
}

}  // namespace

void AccountModel::Merge(const Json::Value& tree) {
    // The view is told once, of the merged list.
    IAccountListView* const view = view_;
    // With the view detached, the Insert and Remove calls below notify nobody. The view is told of
    // the whole result at the end.
    view_ = nullptr;
    std::vector<AccountEntry> local = std::move(entries_);
    entries_.clear();
    // The service's tree, by position. An entry that is a local one (the same
    // service id, or a default group the service made) keeps its tag.
    std::unordered_map<std::string, int> localTags;
    for (const AccountEntry& e : local)
        if (std::string key = IdKey(e.kind, e.record); !key.empty()) localTags.emplace(key, e.tag);
    std::unordered_map<std::string, int> defaultTags;
    for (const AccountEntry& e : local)
        if (e.kind == EntryKind::Group && !OnService(e) && IsDefaultTitle(e.title))
            defaultTags.emplace(e.title, e.tag);
    std::unordered_set<int> usedTags;
    const auto tagFor = [&](EntryKind kind, const Json::Value& record,
                            const std::string& title) -> int {
        int tag = -1;
        if (auto it = localTags.find(IdKey(kind, record)); it != localTags.end())
            tag = it->second;
        else if (auto d = defaultTags.find(title);
                 kind == EntryKind::Group && d != defaultTags.end())
            tag = d->second;
        // Each local tag goes to at most one service entry. A second match gets -1, that is, a
        // fresh tag.
        return tag >= 0 && usedTags.insert(tag).second ? tag : -1;
    };
    for (const Json::Value& item : tree["accountGroups"]) {
        if (!item.isObject()) continue;
        Json::Value group = item;
        group.removeMember("children");
        const Json::Value* title = TextMember(group, "title");
        const std::string groupTitle = title ? title->asString() : std::string();
        const int tag = tagFor(EntryKind::Group, group, groupTitle);
        Insert(entries_.size(), EntryKind::Group, groupTitle, std::move(group), tag);
        if (!item["children"].isArray()) continue;
        for (const Json::Value& child : item["children"])
            if (child.isObject())
                Insert(entries_.size(), EntryKind::Account, groupTitle, child,
                       tagFor(EntryKind::Account, child, groupTitle));
    }
    // Json equality is used, so an integer id and a string id never match.
    const auto findById = [this](EntryKind kind, const Json::Value& id) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].kind == kind && IdOf(kind, entries_[i].record) == id) return i;
        return entries_.size();
    };
    // Deletes the service has not confirmed yet: what it still holds goes as it
    // will once they are done (a deleted group's accounts to the ungrouped ones).
    for (const Deleted& d : deletes_) {
        const std::size_t at = findById(d.kind, IdOf(d.kind, d.record));
        if (at == entries_.size()) continue;
        if (d.kind == EntryKind::Account) {
            // Remove finds nothing to tell, since the view is detached.
            Remove(entries_[at].tag);
            continue;
        }
        std::vector<int> accounts;
        // The accounts are collected before the removal, because EndOfGroupAt needs the group
        // still in place.
        for (std::size_t j = at + 1; j < EndOfGroupAt(at); ++j) accounts.push_back(entries_[j].tag);
        Remove(entries_[at].tag);
        for (int tag : accounts) {
            // This is looked up for each account because the moves shift positions. If the deleted
            // group was the ungrouped one, a new one is made.
            const std::size_t target = UngroupedGroup();
            MoveEntry(IndexOf(tag), EndOfGroupAt(target));
            entries_[IndexOf(tag)].title = entries_[target].title;
        }
    }
    // What the service has not confirmed stays, in its group, with its tag (a
    // reply in flight finds it).
    const AccountEntry* localGroup = nullptr;
    int targetTag = -1;  // the entry the current local group's accounts go into
    // Gives the index of the entry that takes the current local group's pending accounts. If the
    // service has no entry for the group, the local group is re-created at the end with its tag
    // and state. It must be called only after localGroup has been set.
    const auto target = [&]() -> std::size_t {
        if (targetTag >= 0) return IndexOf(targetTag);
        const AccountEntry& g = *localGroup;
        Json::Value record = g.record;
        // Without the id, SendPending saves the group anew.
        record.removeMember("accountGroupId");  // not (or no longer) on the service
        AccountEntry& made =
            Insert(entries_.size(), EntryKind::Group, g.title, std::move(record), g.tag);
        made.changed = g.changed;
        made.revision = g.revision;
        made.request = g.request;
        targetTag = made.tag;
        return entries_.size() - 1;
    };
    for (const AccountEntry& e : local) {
        // An entry is pending when it is unsaved, locally changed, or has a request in flight.
        const bool pending = !OnService(e) || e.changed || e.request != 0;
        if (e.kind == EntryKind::Group) {
            localGroup = &e;
            targetTag = -1;
            // tagFor gave the service's entry this tag if it has the same id, or the same default
            // title.
            const std::size_t mapped = IndexOf(e.tag);  // the service's entry of it
            if (mapped < entries_.size()) {
                AccountEntry& g = entries_[mapped];
                // A local rename not yet confirmed overrides the service's title. The service's id
                // stays.
                if (OnService(e) && pending) {
                    g.record["title"] = e.record["title"];
                    g.title = e.title;
                    g.changed = e.changed;
                    g.revision = e.revision;
                    g.request = e.request;
                }
                targetTag = g.tag;
            } else if (!OnService(e) || e.changed) {
                target();  // made here, or renamed here and gone there: saved (again)
            }
            continue;
        }
        // Accounts that are not pending, or that come before any group, keep the service's
        // version.
        if (!localGroup || !pending) continue;  // the service's version holds
        if (const std::size_t there = IndexOf(e.tag); there < entries_.size())
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(there));
        const std::size_t t = target();
        AccountEntry& a =
            Insert(EndOfGroupAt(t), EntryKind::Account, entries_[t].title, e.record, e.tag);
        a.changed = e.changed;
        a.revision = e.revision;
        a.request = e.request;
    }
    // This is the only place sending is enabled.
    synced_ = true;
    view_ = view;
    if (!view_) return;
    view_->Cleared();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        view_->Inserted(i, entries_[i]);
        // Each entry is inserted and then refreshed, as during a rebuild.
        view_->Refreshed(entries_[i]);
    }
}

void AccountModel::OnReply(std::int32_t requestId, const Json::Value& reply) {
    auto it = requests_.find(requestId);
    // This also drops replies to requests sent with id 0.
    if (it == requests_.end()) return;  // not this model's, or finished
    // The request is copied before the erase, since the iterator dies with it.
    const Request request = it->second;
    requests_.erase(it);
    // A non-object means the call failed and is retried. An error object means the service refused
    // it.
    const bool failed = !reply.isObject();
    const bool refused = IsErrorReply(reply);
    const bool isDelete = request.methodIndex == Service::kAccountDelete ||
                          request.methodIndex == Service::kAccountGroupDelete;
    const bool isSave = request.methodIndex == Service::kAccountSave ||
                        request.methodIndex == Service::kAccountGroupSave;
    if (isDelete) {
        for (Deleted& d : deletes_) {
            if (d.request != requestId) continue;
            if (failed) {
                // With request 0, the next SendPending sends the delete again.
                d.request = 0;  // sent again with the next pending changes
            } else {
                if (refused) g_warning("accounts: the service refused a delete; it is dropped");
                ForgetDelete(d);
            }
            break;
        }
    } else {
        const std::size_t i = IndexOf(request.tag);
        if (i == entries_.size()) {
            // Deleted here while its save was under way: the service's record goes too.
            const EntryKind kind = request.methodIndex == Service::kAccountGroupSave
                                       ? EntryKind::Group
                                       : EntryKind::Account;
            // The entry was deleted here while its save was in flight. A successful save created
            // the record on the service, so the reply's record is queued for deletion. A reply
            // without an id queues nothing.
            if (isSave && !failed && !refused && !IdOf(kind, reply).isNull())
                deletes_.push_back({kind, reply});
        } else {
            AccountEntry& e = entries_[i];
            // This is cleared first, so even a failed call leaves the entry free to be sent again.
            e.request = 0;
            // The return skips the periodic write and SendPending below; the entry goes out with
            // the next SendPending call.
            if (failed) return;
            if (refused) {
                g_warning("accounts: the service refused change %d of entry %d",
                          request.methodIndex, e.tag);
                // A refused save keeps no id and so is saved again. A refused update stops being
                // pending.
                if (!isSave) e.changed = false;
            } else {
                // For example, a save sent at revision 2, with the account edited to revision 3
                // before the reply: only the id is taken, and changed stays true, so the edit goes
                // out as an update.
                const bool current = e.revision == request.revision;
                if (isSave) {
                    const char* idName = IdMember(e.kind);
                    if (current) {
                        e.record = reply;
                        e.record.removeMember("children");
                        e.changed = false;
                    } else {
                        e.record[idName] = reply[idName];
                        e.changed = true;
                    }
                    // The same record as the service's tree showed it: one entry.
                    const Json::Value& id = IdOf(e.kind, e.record);
                    for (const AccountEntry& other : entries_) {
                        if (&other != &e && other.kind == e.kind && !other.changed &&
                            other.request == 0 && IdOf(other.kind, other.record) == id) {
                            const int tag = other.tag;
                            // The erase may shift `e`, so `e` is not used after this point.
                            Remove(tag);
                            break;
                        }
                    }
                } else if (current) {
                    e.changed = false;
                }
                // The entry is found again by tag, since Remove may have moved it in the vector.
                if (const AccountEntry* again = Find(request.tag)) Refresh(*again);
            }
        }
    }
    // For example, a burst of 100 replies writes the copy after the 64th and after the last, when
    // nothing is in flight any more.
    if (++repliesSinceSave_ >= kRepliesPerSave || requests_.empty()) {
        repliesSinceSave_ = 0;
        SaveAfterChange();
    }
    SendPending();
}

// ---- the local copy ---------------------------------------------------------------

Json::Value AccountModel::Tree() const {
    Json::Value tree(Json::objectValue);
    Json::Value& groups = tree["accountGroups"] = Json::Value(Json::arrayValue);
    const auto withMarker = [](const AccountEntry& e) {
        Json::Value record = e.record;
        // The marker goes only into the copy; the entry's record never holds it.
        if (e.changed) record[kChangedMember] = true;
        return record;
    };
    Json::Value* children = nullptr;
    for (const AccountEntry& e : entries_) {
        if (e.kind == EntryKind::Group) {
            Json::Value& item = groups.append(withMarker(e));
            children = &(item["children"] = Json::Value(Json::arrayValue));
        } else if (children) {
            children->append(withMarker(e));
        }
    }
    if (!deletes_.empty()) {
        Json::Value& deletes = tree[kDeletesMember] = Json::Value(Json::arrayValue);
        // Request ids are not written, so after a reload every pending item is sent again.
        for (const Deleted& d : deletes_) deletes.append(d.record);
    }
    return tree;
}

bool AccountModel::SaveLocalCopy() const {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "\t";
    writer["emitUTF8"] = true;
    const std::string text = Json::writeString(writer, Tree()) + "\n";
    // Reading uses the same limit, so any copy written here can be read back.
    if (text.size() > kMaxAccountsFileBytes) {
        g_warning("accounts: the tree of %zu bytes is longer than the local copy may be (%zu)",
                  text.size(), kMaxAccountsFileBytes);
        return false;
    }
    // On failure the previous copy stays as it was.
    return Platform::WriteFileAtomically(file_, text);
}

void AccountModel::SaveAfterChange() const {
    // A failure is only logged; the list in memory is unchanged.
    if (!SaveLocalCopy()) g_warning("accounts: %s could not be written", file_.c_str());
}

// ---- operations ---------------------------------------------------------------------

bool AccountModel::Apply(std::uint64_t dwData, std::string_view json) {
    const auto request = Platform::ParseJson(json);
    // Both the operation and the tag come from dwData; only the request text is parsed here.
    if (!request || !request->isObject()) {
        g_warning("accounts: change request %d without a JSON object ignored",
                  Protocol::AccountChangeOperation(dwData));
        return false;
    }
    // The operation number is cast unchecked; unknown values reach the default case below.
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
            changed = DeleteGroup(tag, request);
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
    // Only an actual change writes the copy.
    if (changed) SaveAfterChange();
    return changed;
}

bool AccountModel::AddGroup(const Json::Value& request) {
    const Json::Value* title = TextMember(request, "title");
    // Empty titles, and titles already used by a group, are refused.
    if (!title || title->asString().empty() || FindGroup(title->asString())) return false;
    Json::Value record(Json::objectValue);
    record["title"] = *title;
    // A new group goes behind the last group's accounts.
    Refresh(Insert(entries_.size(), EntryKind::Group, title->asString(), std::move(record)));
    SendPending();
    return true;
}

bool AccountModel::AddAccount(const Json::Value& request) {
    Json::Value record(Json::objectValue);
    // Only string fields are copied, and ids are never taken from the request, so the new account
    // is local-only and will be saved.
    for (const char* name :
         {"url", "title", "pageUserId", "pagePasswordId", "userName", "password"})
        if (const Json::Value* v = TextMember(request, name)) record[name] = *v;
    // A request with none of these fields adds nothing.
    if (record.empty()) return false;
    // A new account belongs to the ungrouped accounts; without that group (a tree
    // from the service may lack it) the group is made first.
    const std::size_t group = UngroupedGroup();
    Refresh(
        Insert(EndOfGroupAt(group), EntryKind::Account, entries_[group].title, std::move(record)));
    SendPending();
    return true;
}

bool AccountModel::DeleteGroup(int tag, const Json::Value& request) {
    // The group the request's tag names (the request's title, when it has one,
    // agreeing); else the first group of the request's title.
    const Json::Value* title = TextMember(request, "title");
    std::size_t at = IndexOf(tag);
    // For example, a tag that names an account, or a title that differs from the tagged group's
    // title, falls back to the first group with the request's title. Without a title, that case
    // returns false.
    if (at == entries_.size() || entries_[at].kind != EntryKind::Group ||
        (title && title->asString() != entries_[at].title)) {
        if (!title) return false;
        at = FindGroupIndex(title->asString());
        if (at == entries_.size()) return false;
    }
    // The entry is copied because Remove erases it.
    const AccountEntry deleted = entries_[at];
    const bool onService = OnService(deleted);
    std::vector<int> accounts;
    for (std::size_t j = at + 1; j < EndOfGroupAt(at); ++j) accounts.push_back(entries_[j].tag);
    Remove(deleted.tag);
    // Only a group the service has is queued for deletion; a local-only group just disappears.
    if (onService) deletes_.push_back({EntryKind::Group, deleted.record});
    // Its accounts are kept: they go behind the ungrouped accounts (a group made
    // again when it was the ungrouped group itself that went). The service moves
    // those it has itself when it deletes the group.
    for (int account : accounts) {
        // This is looked up for each account, since each move shifts positions and the first
        // lookup may create the group.
        const std::size_t target = UngroupedGroup();
        MoveEntry(IndexOf(account), EndOfGroupAt(target));
        AccountEntry& e = entries_[IndexOf(account)];
        e.title = entries_[target].title;
        const Json::Value& groupId = IdOf(EntryKind::Group, entries_[target].record);
        if (groupId.isNull())
            e.record.removeMember("accountGroupId");
        else
            e.record["accountGroupId"] = groupId;
        // For a group the service had, the service moves its accounts itself, so they are not sent
        // as changed.
        if (!onService) MarkChanged(e);
        Refresh(e);
    }
    SendPending();
    return true;
}

bool AccountModel::DeleteAccount(int tag) {
    const AccountEntry* entry = Find(tag);
    if (!entry || entry->kind != EntryKind::Account) return false;
    // An account with a save in flight is not queued here; OnReply queues its delete when the save
    // succeeds.
    if (OnService(*entry)) deletes_.push_back({EntryKind::Account, entry->record});
    Remove(tag);
    SendPending();
    return true;
}

bool AccountModel::RenameGroup(int tag, const Json::Value& request) {
    const Json::Value* title = TextMember(request, "title");
    const std::size_t i = IndexOf(tag);
    if (!title || title->asString().empty() || i == entries_.size() ||
        entries_[i].kind != EntryKind::Group)
        return false;
    const std::string newTitle = title->asString();
    // Renaming a group to its current title changes nothing.
    if (newTitle == entries_[i].title) return false;
    // Titles made here stay distinct, so the user can tell the groups apart.
    if (FindGroup(newTitle)) return false;
    entries_[i].title = newTitle;
    entries_[i].record["title"] = newTitle;
    MarkChanged(entries_[i]);
    // The group's accounts stay with it.
    for (std::size_t j = i + 1; j < EndOfGroupAt(i); ++j) {
        entries_[j].title = newTitle;
        Refresh(entries_[j]);
    }
    Refresh(entries_[i]);
    SendPending();
    return true;
}

bool AccountModel::EditAccount(int tag, const Json::Value& request) {
    const std::size_t i = IndexOf(tag);
    if (i == entries_.size() || entries_[i].kind != EntryKind::Account) return false;
    bool any = false;
    // Only these three fields can be edited here; url and the page ids keep their values.
    for (const char* name : {"title", "userName", "password"}) {
        if (const Json::Value* v = TextMember(request, name)) {
            entries_[i].record[name] = *v;
            any = true;
        }
    }
    if (!any) return false;
    MarkChanged(entries_[i]);
    Refresh(entries_[i]);
    SendPending();
    return true;
}

bool AccountModel::MoveAccount(int tag, const Json::Value& request) {
    const Json::Value* title = TextMember(request, "title");
    const std::size_t from = IndexOf(tag);
    if (!title || from == entries_.size() || entries_[from].kind != EntryKind::Account)
        return false;
    // The first group with that title is taken.
    const std::size_t target = FindGroupIndex(title->asString());
    if (target == entries_.size()) return false;
    // The id is copied and the target's tag kept because MoveEntry shifts positions, which would
    // leave a reference or index pointing at the wrong entry.
    const Json::Value groupId = IdOf(EntryKind::Group, entries_[target].record);
    const int targetTag = entries_[target].tag;
    // A move within the same group lands at the end of that group.
    MoveEntry(from, EndOfGroupAt(target));
    AccountEntry& entry = entries_[IndexOf(tag)];
    entry.title = entries_[IndexOf(targetTag)].title;
    if (groupId.isNull())
        entry.record.removeMember("accountGroupId");
    else
        entry.record["accountGroupId"] = groupId;
    // Even a move that does not change the group marks the account, so an update is sent.
    MarkChanged(entry);
    Refresh(entry);
    SendPending();
    return true;
}

}  // namespace Lumoba::Accounts
