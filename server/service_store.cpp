#include "server/service_store.h"

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/SQLite/SQLiteException.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Exception.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <vector>

#include "platform/atomic_file.h"
#include "server/secure_random.h"

namespace Lumoba::Server {

using namespace Poco::Data::Keywords;

namespace {

// Wall-clock seconds since the Unix epoch, stored as the created and timestamp values.
std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Created before SQLite opens it so that it is private from its first byte.
bool CreatePrivateFile(const std::filesystem::path& path) {
    // O_CREAT without O_TRUNC leaves an existing database intact. The 0600 mode only applies to a
    // new file, so the fchmod also tightens the mode of a file that already existed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

// One accounts row in flat form: id is the account's own id and groupId is its group.
struct AccountRow {
    std::int64_t id = 0;
    std::int64_t groupId = 0;
    std::string title, url, pageUserId, pagePasswordId, userName, password;
    std::int64_t timestamp = 0;
};

// The JSON names differ from the columns: the row id becomes accountChildId and group_id becomes
// accountGroupId.
Json::Value AccountJson(const AccountRow& row) {
    Json::Value record(Json::objectValue);
    record["title"] = row.title;
    record["url"] = row.url;
    record["pageUserId"] = row.pageUserId;
    record["pagePasswordId"] = row.pagePasswordId;
    record["userName"] = row.userName;
    record["password"] = row.password;
    record["timestamp"] = Json::Int64(row.timestamp);
    record["accountGroupId"] = Json::Int64(row.groupId);
    record["accountChildId"] = Json::Int64(row.id);
    return record;
}

Json::Value GroupJson(std::int64_t id, const std::string& title, std::int64_t timestamp) {
    Json::Value record(Json::objectValue);
    record["title"] = title;
    record["accountGroupId"] = Json::Int64(id);
    record["timestamp"] = Json::Int64(timestamp);
    return record;
}

// Logs the failure together with what was being done, and returns Failed with a
// default-constructed value.
template <class T>
StoreResult<T> Failed(const Poco::Exception& e, const char* what) {
    std::cerr << "store: " << what << " failed: " << e.displayText() << "\n";
    return {StoreStatus::Failed, T{}};
}

}  // namespace

ServiceStore::ServiceStore(std::unique_ptr<Poco::Data::Session> session)
    : m_session(std::move(session)) {}

ServiceStore::~ServiceStore() = default;

std::filesystem::path ServiceStore::DatabasePath(const std::filesystem::path& folder) {
    return folder / "service.db";
}

std::unique_ptr<ServiceStore> ServiceStore::Open(const std::filesystem::path& folder,
                                                 std::string& error) {
    // The folder is made private before the file inside it is created.
    if (!Platform::EnsurePrivateDirectory(folder)) {
        error = "cannot create the data folder " + folder.string();
        return nullptr;
    }
    const auto path = DatabasePath(folder);
    if (!CreatePrivateFile(path)) {
        error = "cannot create " + path.string();
        return nullptr;
    }
    try {
        // Registering the connector lets Poco open the session by the name "SQLite".
        Poco::Data::SQLite::Connector::registerConnector();
        auto session = std::make_unique<Poco::Data::Session>("SQLite", path.string());
        Poco::Data::Session& s = *session;
        // WAL journaling with NORMAL sync. SQLite leaves foreign keys off on each connection
        // unless they are turned on, and they must be on for the ON DELETE CASCADE clauses below
        // to act.
        s << "PRAGMA journal_mode=WAL", now;
        s << "PRAGMA synchronous=NORMAL", now;
        s << "PRAGMA foreign_keys=ON", now;
        // COLLATE NOCASE makes user and nick names unique regardless of ASCII case, and it also
        // makes the equality lookups on these columns ignore case; for example "Alice" and "alice"
        // collide.
        s << "CREATE TABLE IF NOT EXISTS users ("
             "id INTEGER PRIMARY KEY, "
             "user_name TEXT NOT NULL UNIQUE COLLATE NOCASE, "
             "nick_name TEXT NOT NULL UNIQUE COLLATE NOCASE, "
             "password_hash TEXT NOT NULL, "
             "created INTEGER NOT NULL)",
            now;
        // AUTOINCREMENT never reuses a deleted group's id, so ordering by id follows creation
        // order.
        s << "CREATE TABLE IF NOT EXISTS account_groups ("
             "id INTEGER PRIMARY KEY AUTOINCREMENT, "
             "user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
             "title TEXT NOT NULL, "
             "timestamp INTEGER NOT NULL)",
            now;
        s << "CREATE INDEX IF NOT EXISTS account_groups_user ON account_groups(user_id)", now;
        // group_id has no ON DELETE action, so a group that still has accounts cannot be deleted;
        // DeleteGroup moves the accounts out first.
        s << "CREATE TABLE IF NOT EXISTS accounts ("
             "id INTEGER PRIMARY KEY AUTOINCREMENT, "
             "user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
             "group_id INTEGER NOT NULL REFERENCES account_groups(id), "
             "title TEXT NOT NULL DEFAULT '', url TEXT NOT NULL DEFAULT '', "
             "page_user_id TEXT NOT NULL DEFAULT '', page_password_id TEXT NOT NULL DEFAULT '', "
             "user_name TEXT NOT NULL DEFAULT '', password TEXT NOT NULL DEFAULT '', "
             "timestamp INTEGER NOT NULL)",
            now;
        s << "CREATE INDEX IF NOT EXISTS accounts_user ON accounts(user_id)", now;
        return std::unique_ptr<ServiceStore>(new ServiceStore(std::move(session)));
    } catch (const Poco::Exception& e) {
        error = "cannot open " + path.string() + ": " + e.displayText();
        return nullptr;
    }
}

std::optional<bool> ServiceStore::UserNameTaken(const std::string& userName) {
    std::lock_guard lock(m_mutex);
    try {
        int count = 0;
        std::string name = userName;
        *m_session << "SELECT COUNT(*) FROM users WHERE user_name = ?", use(name), into(count), now;
        // Because the column is NOCASE, a name that differs only in ASCII case counts as taken.
        return count > 0;
    } catch (const Poco::Exception& e) {
        std::cerr << "store: user name check failed: " << e.displayText() << "\n";
        // nullopt means the store could not answer; it does not mean the name is free.
        return std::nullopt;
    }
}

std::optional<bool> ServiceStore::NickNameTaken(const std::string& nickName) {
    std::lock_guard lock(m_mutex);
    try {
        int count = 0;
        std::string name = nickName;
        *m_session << "SELECT COUNT(*) FROM users WHERE nick_name = ?", use(name), into(count), now;
        return count > 0;
    } catch (const Poco::Exception& e) {
        std::cerr << "store: nickname check failed: " << e.displayText() << "\n";
        return std::nullopt;
    }
}

StoreResult<UserRecord> ServiceStore::CreateUser(const std::string& userName,
                                                 const std::string& nickName,
                                                 const std::string& passwordHash) {
    std::lock_guard lock(m_mutex);
    Poco::Data::Session& s = *m_session;
    try {
        std::string name = userName, nick = nickName;
        int taken = 0;
        // Both names are checked before anything is written, and the user name is checked first,
        // so NameTaken wins when both names are taken.
        s << "SELECT COUNT(*) FROM users WHERE user_name = ?", use(name), into(taken), now;
        if (taken > 0) return {StoreStatus::NameTaken, {}};
        s << "SELECT COUNT(*) FROM users WHERE nick_name = ?", use(nick), into(taken), now;
        if (taken > 0) return {StoreStatus::NickTaken, {}};

        // A random id that is not in use yet; collisions are astronomically rare.
        std::int64_t id = 0;
        // Up to 16 random candidates are tried, each checked against the existing ids; if the
        // random source fails, registration ends as Failed.
        for (int attempt = 0; attempt < 16 && id == 0; ++attempt) {
            const auto candidate = RandomUserId();
            if (!candidate) return {StoreStatus::Failed, {}};
            std::int64_t value = *candidate;
            int used = 0;
            s << "SELECT COUNT(*) FROM users WHERE id = ?", use(value), into(used), now;
            if (used == 0) id = value;
        }
        // If all 16 candidates were already in use, registration fails.
        if (id == 0) return {StoreStatus::Failed, {}};

        std::string hash = passwordHash;
        std::int64_t created = NowSeconds();
        std::string recent = kRecentGroupTitle, ungrouped = kUngroupedTitle;
        // The user row and its two starting groups go in one transaction; any error rolls back all
        // three inserts and is rethrown to the outer handlers.
        s.begin();
        try {
            s << "INSERT INTO users (id, user_name, nick_name, password_hash, created) "
                 "VALUES (?, ?, ?, ?, ?)",
                use(id), use(name), use(nick), use(hash), use(created), now;
            // The recent group is inserted before the ungrouped one, so it gets the lower id and
            // comes first in the account tree.
            s << "INSERT INTO account_groups (user_id, title, timestamp) VALUES (?, ?, ?)", use(id),
                use(recent), use(created), now;
            s << "INSERT INTO account_groups (user_id, title, timestamp) VALUES (?, ?, ?)", use(id),
                use(ungrouped), use(created), now;
            s.commit();
        } catch (...) {
            s.rollback();
            throw;
        }
        // The returned record is built from the arguments and the new id; the row is not read
        // back.
        return {StoreStatus::Ok, UserRecord{id, userName, nickName, passwordHash}};
    } catch (const Poco::Data::SQLite::ConstraintViolationException&) {
        // Lost a race with another registration of the same names.
        return {StoreStatus::NameTaken, {}};
    } catch (const Poco::Exception& e) {
        // A constraint violation during the inserts returns NameTaken whichever name collided; any
        // other Poco error is logged and returns Failed.
        return Failed<UserRecord>(e, "register");
    }
}

StoreResult<UserRecord> ServiceStore::FindUserByName(const std::string& userName) {
    std::lock_guard lock(m_mutex);
    try {
        std::string name = userName;
        std::vector<std::int64_t> ids;
        std::vector<std::string> names, nicks, hashes;
        *m_session << "SELECT id, user_name, nick_name, password_hash FROM users "
                      "WHERE user_name = ?",
            use(name), into(ids), into(names), into(nicks), into(hashes), now;
        // user_name is unique, so at most one row comes back; no row means NotFound.
        if (ids.empty()) return {StoreStatus::NotFound, {}};
        return {StoreStatus::Ok, UserRecord{ids[0], names[0], nicks[0], hashes[0]}};
    } catch (const Poco::Exception& e) {
        return Failed<UserRecord>(e, "user lookup");
    }
}

StoreResult<UserRecord> ServiceStore::FindUserById(std::int64_t userId) {
    std::lock_guard lock(m_mutex);
    if (const auto it = m_userCache.find(userId); it != m_userCache.end()) {
        return {StoreStatus::Ok, it->second};
    }
    try {
        std::vector<std::string> names, nicks, hashes;
        *m_session << "SELECT user_name, nick_name, password_hash FROM users WHERE id = ?",
            use(userId), into(names), into(nicks), into(hashes), now;
        if (names.empty()) return {StoreStatus::NotFound, {}};
        UserRecord user{userId, names[0], nicks[0], hashes[0]};
        // When the cache reaches its bound, the whole cache is dropped before the new entry goes
        // in, so it never holds more than kMaxCachedUsers entries.
        if (m_userCache.size() >= kMaxCachedUsers) m_userCache.clear();
        m_userCache.emplace(userId, user);
        return {StoreStatus::Ok, std::move(user)};
    } catch (const Poco::Exception& e) {
        return Failed<UserRecord>(e, "user lookup");
    }
}

// Builds {"accountGroups": [...]}, with each group's accounts in its "children" array and both
// lists ordered by id; the finished tree is cached per user id under the same bound as users.
StoreResult<Json::Value> ServiceStore::AccountTree(std::int64_t userId) {
    std::lock_guard lock(m_mutex);
    if (const auto it = m_treeCache.find(userId); it != m_treeCache.end()) {
        return {StoreStatus::Ok, it->second};
    }
    try {
        std::vector<std::int64_t> groupIds, groupTimes;
        std::vector<std::string> groupTitles;
        *m_session << "SELECT id, title, timestamp FROM account_groups WHERE user_id = ? "
                      "ORDER BY id",
            use(userId), into(groupIds), into(groupTitles), into(groupTimes), now;
        // All of the user's accounts are read in one query and sorted into groups in memory. The
        // nested loop costs groups times accounts comparisons; for example, 5 groups and 200
        // accounts give 1000. An account whose group_id matches no listed group appears nowhere.
        std::vector<std::int64_t> ids, groups, times;
        std::vector<std::string> titles, urls, pageUsers, pagePasswords, names, passwords;
        *m_session << "SELECT id, group_id, title, url, page_user_id, page_password_id, "
                      "user_name, password, timestamp FROM accounts WHERE user_id = ? ORDER BY id",
            use(userId), into(ids), into(groups), into(titles), into(urls), into(pageUsers),
            into(pagePasswords), into(names), into(passwords), into(times), now;

        Json::Value groupList(Json::arrayValue);
        for (std::size_t g = 0; g < groupIds.size(); ++g) {
            Json::Value group = GroupJson(groupIds[g], groupTitles[g], groupTimes[g]);
            Json::Value children(Json::arrayValue);
            for (std::size_t a = 0; a < ids.size(); ++a) {
                if (groups[a] != groupIds[g]) continue;
                children.append(AccountJson({ids[a], groups[a], titles[a], urls[a], pageUsers[a],
                                             pagePasswords[a], names[a], passwords[a], times[a]}));
            }
            group["children"] = std::move(children);
            groupList.append(std::move(group));
        }
        Json::Value tree(Json::objectValue);
        tree["accountGroups"] = std::move(groupList);
        if (m_treeCache.size() >= kMaxCachedUsers) m_treeCache.clear();
        m_treeCache.emplace(userId, tree);
        return {StoreStatus::Ok, std::move(tree)};
    } catch (const Poco::Exception& e) {
        return Failed<Json::Value>(e, "account tree");
    }
}

// The title match is exact and case-sensitive, because the title column has no NOCASE. If titles
// are duplicated, the group with the lowest id is returned.
std::optional<std::int64_t> ServiceStore::FindGroupIdLocked(std::int64_t userId,
                                                            const std::string& title) {
    std::vector<std::int64_t> ids;
    std::string text = title;
    *m_session << "SELECT id FROM account_groups WHERE user_id = ? AND title = ? ORDER BY id "
                  "LIMIT 1",
        use(userId), use(text), into(ids), now;
    if (ids.empty()) return std::nullopt;
    return ids[0];
}

// Finds the user's ungrouped group, creating one when it is missing; the second lookup reads back
// the id the insert produced.
std::optional<std::int64_t> ServiceStore::UngroupedGroupIdLocked(std::int64_t userId) {
    if (auto id = FindGroupIdLocked(userId, kUngroupedTitle)) return id;
    std::string title = kUngroupedTitle;
    std::int64_t timestamp = NowSeconds();
    *m_session << "INSERT INTO account_groups (user_id, title, timestamp) VALUES (?, ?, ?)",
        use(userId), use(title), use(timestamp), now;
    return FindGroupIdLocked(userId, kUngroupedTitle);
}

// Because the check is scoped by user_id, another user's group id looks the same as a missing one.
bool ServiceStore::GroupBelongsToUserLocked(std::int64_t userId, std::int64_t groupId) {
    int count = 0;
    *m_session << "SELECT COUNT(*) FROM account_groups WHERE id = ? AND user_id = ?", use(groupId),
        use(userId), into(count), now;
    return count > 0;
}

// Callers dereference the result directly, so each calls this only after the group is known to
// exist for this user.
std::optional<Json::Value> ServiceStore::GroupRecordLocked(std::int64_t userId,
                                                           std::int64_t groupId) {
    std::vector<std::string> titles;
    std::vector<std::int64_t> times;
    *m_session << "SELECT title, timestamp FROM account_groups WHERE id = ? AND user_id = ?",
        use(groupId), use(userId), into(titles), into(times), now;
    if (titles.empty()) return std::nullopt;
    return GroupJson(groupId, titles[0], times[0]);
}

// Reads one account scoped to its owner. UpdateAccount and DeleteAccount use it as their existence
// check and as the source of unchanged fields or of the returned record.
std::optional<Json::Value> ServiceStore::AccountRecordLocked(std::int64_t userId,
                                                             std::int64_t childId) {
    std::vector<std::int64_t> groups, times;
    std::vector<std::string> titles, urls, pageUsers, pagePasswords, names, passwords;
    *m_session << "SELECT group_id, title, url, page_user_id, page_password_id, user_name, "
                  "password, timestamp FROM accounts WHERE id = ? AND user_id = ?",
        use(childId), use(userId), into(groups), into(titles), into(urls), into(pageUsers),
        into(pagePasswords), into(names), into(passwords), into(times), now;
    if (groups.empty()) return std::nullopt;
    return AccountJson({childId, groups[0], titles[0], urls[0], pageUsers[0], pagePasswords[0],
                        names[0], passwords[0], times[0]});
}

// Saving a title the user already has returns that group unchanged, old timestamp included, rather
// than adding a duplicate.
StoreResult<Json::Value> ServiceStore::SaveGroup(std::int64_t userId, const std::string& title) {
    std::lock_guard lock(m_mutex);
    ForgetTreeLocked(userId);
    try {
        if (auto existing = FindGroupIdLocked(userId, title)) {
            return {StoreStatus::Ok, *GroupRecordLocked(userId, *existing)};
        }
        std::string text = title;
        std::int64_t timestamp = NowSeconds();
        *m_session << "INSERT INTO account_groups (user_id, title, timestamp) VALUES (?, ?, ?)",
            use(userId), use(text), use(timestamp), now;
        // The new id is read back by title; this finds the new row because no other group of this
        // user had that title.
        const auto id = FindGroupIdLocked(userId, title);
        if (!id) return {StoreStatus::Failed, {}};
        return {StoreStatus::Ok, *GroupRecordLocked(userId, *id)};
    } catch (const Poco::Exception& e) {
        return Failed<Json::Value>(e, "group save");
    }
}

StoreResult<Json::Value> ServiceStore::UpdateGroup(std::int64_t userId, std::int64_t groupId,
                                                   const std::string& title) {
    std::lock_guard lock(m_mutex);
    ForgetTreeLocked(userId);
    try {
        if (!GroupBelongsToUserLocked(userId, groupId)) return {StoreStatus::NotFound, {}};
        // Renaming a group to its own current title is allowed; NameTaken comes only when a
        // different group holds the title.
        if (auto other = FindGroupIdLocked(userId, title); other && *other != groupId) {
            return {StoreStatus::NameTaken, {}};
        }
        std::string text = title;
        std::int64_t timestamp = NowSeconds();
        *m_session << "UPDATE account_groups SET title = ?, timestamp = ? WHERE id = ? AND "
                      "user_id = ?",
            use(text), use(timestamp), use(groupId), use(userId), now;
        // The record is read after the update, so it carries the new title and timestamp.
        return {StoreStatus::Ok, *GroupRecordLocked(userId, groupId)};
    } catch (const Poco::Exception& e) {
        return Failed<Json::Value>(e, "group update");
    }
}

// The group is chosen by id when one is given, otherwise by title. A given id that is not the
// user's gives NotFound without the title being tried, and with neither an id nor a title nothing
// matches.
StoreResult<Json::Value> ServiceStore::DeleteGroup(std::int64_t userId,
                                                   std::optional<std::int64_t> groupId,
                                                   const std::optional<std::string>& title) {
    std::lock_guard lock(m_mutex);
    ForgetTreeLocked(userId);
    Poco::Data::Session& s = *m_session;
    try {
        std::optional<std::int64_t> target;
        if (groupId) {
            if (GroupBelongsToUserLocked(userId, *groupId)) target = groupId;
        } else if (title) {
            target = FindGroupIdLocked(userId, *title);
        }
        if (!target) return {StoreStatus::NotFound, {}};
        // The record is read before the delete so that it can be returned afterwards.
        Json::Value record = *GroupRecordLocked(userId, *target);
        std::int64_t id = *target;
        // Moving the accounts and deleting the group happen in one transaction; without the move,
        // the foreign key on accounts.group_id would refuse the delete.
        s.begin();
        try {
            int accounts = 0;
            s << "SELECT COUNT(*) FROM accounts WHERE group_id = ?", use(id), into(accounts), now;
            if (accounts > 0) {
                // The accounts outlive their group, as on the client: they become ungrouped.
                // Deleting the ungrouped group itself leaves them in a fresh ungrouped group.
                std::int64_t destination = 0;
                // When the ungrouped group itself is deleted, UngroupedGroupIdLocked could return
                // that very group. So a new group with the same title is inserted, and its id is
                // taken from last_insert_rowid().
                if (record["title"].asString() == kUngroupedTitle) {
                    std::string title = kUngroupedTitle;
                    std::int64_t timestamp = NowSeconds();
                    std::vector<std::int64_t> ids;
                    s << "INSERT INTO account_groups (user_id, title, timestamp) VALUES (?, ?, ?)",
                        use(userId), use(title), use(timestamp), now;
                    s << "SELECT last_insert_rowid()", into(ids), now;
                    // An empty result throws, so the catch below rolls the transaction back.
                    if (ids.empty()) throw Poco::IllegalStateException("no new group id");
                    destination = ids[0];
                } else {
                    // Any other group sends its accounts to the existing ungrouped group, which is
                    // created if it is missing.
                    const auto ungrouped = UngroupedGroupIdLocked(userId);
                    if (!ungrouped) throw Poco::IllegalStateException("no ungrouped group");
                    destination = *ungrouped;
                }
                s << "UPDATE accounts SET group_id = ? WHERE group_id = ?", use(destination),
                    use(id), now;
            }
            // The target was already checked to belong to the user; user_id in the WHERE clause
            // keeps the delete scoped to this user as well.
            s << "DELETE FROM account_groups WHERE id = ? AND user_id = ?", use(id), use(userId),
                now;
            s.commit();
        } catch (...) {
            s.rollback();
            throw;
        }
        return {StoreStatus::Ok, std::move(record)};
    } catch (const Poco::Exception& e) {
        return Failed<Json::Value>(e, "group delete");
    }
}

StoreResult<Json::Value> ServiceStore::SaveAccount(std::int64_t userId,
                                                   const AccountFields& fields) {
    std::lock_guard lock(m_mutex);
    ForgetTreeLocked(userId);
    try {
        std::optional<std::int64_t> group;
        // A missing or foreign group id falls back to the ungrouped group rather than failing; for
        // example, accountGroupId 42 owned by someone else files the account under the ungrouped
        // group.
        if (fields.accountGroupId && GroupBelongsToUserLocked(userId, *fields.accountGroupId)) {
            group = fields.accountGroupId;
        } else {
            group = UngroupedGroupIdLocked(userId);
        }
        if (!group) return {StoreStatus::Failed, {}};
        std::int64_t groupId = *group;
        // Fields that are not given are stored as empty strings, the same as the column defaults.
        std::string title = fields.title.value_or(""), url = fields.url.value_or(""),
                    pageUser = fields.pageUserId.value_or(""),
                    pagePassword = fields.pagePasswordId.value_or(""),
                    name = fields.userName.value_or(""), password = fields.password.value_or("");
        std::int64_t timestamp = NowSeconds();
        *m_session << "INSERT INTO accounts (user_id, group_id, title, url, page_user_id, "
                      "page_password_id, user_name, password, timestamp) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            use(userId), use(groupId), use(title), use(url), use(pageUser), use(pagePassword),
            use(name), use(password), use(timestamp), now;
        // last_insert_rowid() is per connection; while m_mutex is held, no other insert can run on
        // this session between the two statements.
        std::vector<std::int64_t> ids;
        *m_session << "SELECT last_insert_rowid()", into(ids), now;
        if (ids.empty()) return {StoreStatus::Failed, {}};
        return {StoreStatus::Ok, *AccountRecordLocked(userId, ids[0])};
    } catch (const Poco::Exception& e) {
        return Failed<Json::Value>(e, "account save");
    }
}

StoreResult<Json::Value> ServiceStore::UpdateAccount(std::int64_t userId, std::int64_t childId,
                                                     const AccountFields& fields) {
    std::lock_guard lock(m_mutex);
    ForgetTreeLocked(userId);
    try {
        // The current row supplies every field the update leaves out, so absent fields keep their
        // values; for example, giving only a password keeps the title, url and the rest.
        auto current = AccountRecordLocked(userId, childId);
        if (!current) return {StoreStatus::NotFound, {}};
        const Json::Value& c = *current;
        std::int64_t groupId = c["accountGroupId"].asInt64();
        // A group id that is not the user's gives NotFound here, whereas SaveAccount falls back to
        // the ungrouped group; the account's current group id is accepted without a check.
        if (fields.accountGroupId && *fields.accountGroupId != groupId) {
            if (!GroupBelongsToUserLocked(userId, *fields.accountGroupId)) {
                return {StoreStatus::NotFound, {}};
            }
            groupId = *fields.accountGroupId;
        }
        std::string title = fields.title.value_or(c["title"].asString()),
                    url = fields.url.value_or(c["url"].asString()),
                    pageUser = fields.pageUserId.value_or(c["pageUserId"].asString()),
                    pagePassword = fields.pagePasswordId.value_or(c["pagePasswordId"].asString()),
                    name = fields.userName.value_or(c["userName"].asString()),
                    password = fields.password.value_or(c["password"].asString());
        // The timestamp is refreshed on every update, even when no field changes.
        std::int64_t timestamp = NowSeconds();
        *m_session << "UPDATE accounts SET group_id = ?, title = ?, url = ?, page_user_id = ?, "
                      "page_password_id = ?, user_name = ?, password = ?, timestamp = ? "
                      "WHERE id = ? AND user_id = ?",
            use(groupId), use(title), use(url), use(pageUser), use(pagePassword), use(name),
            use(password), use(timestamp), use(childId), use(userId), now;
        return {StoreStatus::Ok, *AccountRecordLocked(userId, childId)};
    } catch (const Poco::Exception& e) {
        return Failed<Json::Value>(e, "account update");
    }
}

StoreResult<Json::Value> ServiceStore::DeleteAccount(std::int64_t userId, std::int64_t childId) {
    std::lock_guard lock(m_mutex);
    ForgetTreeLocked(userId);
    try {
        // The row is read first so the deleted account can be returned to the caller.
        auto current = AccountRecordLocked(userId, childId);
        if (!current) return {StoreStatus::NotFound, {}};
        *m_session << "DELETE FROM accounts WHERE id = ? AND user_id = ?", use(childId),
            use(userId), now;
        return {StoreStatus::Ok, std::move(*current)};
    } catch (const Poco::Exception& e) {
        return Failed<Json::Value>(e, "account delete");
    }
}

}  // namespace Lumoba::Server
