#pragma once
// The service's SQLite store: users (with password hashes, never passwords) and each
// user's account groups and accounts. One connection, serialised by a mutex: every
// operation is a few indexed statements, far shorter than an HTTP round trip.
#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace Poco::Data {
class Session;
}

namespace Lumoba::Server {

struct UserRecord {
    std::int64_t id = 0;
    std::string userName;
    std::string nickName;
    std::string passwordHash;
};

// The members of an account record that a client may send; absent ones stay unchanged.
struct AccountFields {
    std::optional<std::string> title;
    std::optional<std::string> url;
    std::optional<std::string> pageUserId;
    std::optional<std::string> pagePasswordId;
    std::optional<std::string> userName;
    std::optional<std::string> password;
    std::optional<std::int64_t> accountGroupId;
};

enum class StoreStatus { Ok, NameTaken, NickTaken, NotFound, Failed };

template <class T>
struct StoreResult {
    StoreStatus status = StoreStatus::Failed;
    T value{};
};

class ServiceStore {
  public:
    // The titles of the two groups every new user starts with; accounts saved without
    // a group of their own belong to the second one, as on the client.
    static constexpr const char* kRecentGroupTitle = "最近添加帐号";
    static constexpr const char* kUngroupedTitle = "未分组帐号";

    // Opens (or creates) `folder`/service.db; the folder is made private (0700) and the
    // file 0600. nullptr with `error` set when that fails.
    static std::unique_ptr<ServiceStore> Open(const std::filesystem::path& folder,
                                              std::string& error);
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    static std::filesystem::path DatabasePath(const std::filesystem::path& folder);

    std::optional<bool> UserNameTaken(const std::string& userName);
    std::optional<bool> NickNameTaken(const std::string& nickName);
    // Gives the user a random id and the two default groups.
    StoreResult<UserRecord> CreateUser(const std::string& userName, const std::string& nickName,
                                       const std::string& passwordHash);
    StoreResult<UserRecord> FindUserByName(const std::string& userName);
    StoreResult<UserRecord> FindUserById(std::int64_t userId);

    // {"accountGroups": [group…, each with "children": [account…]]}
    StoreResult<Json::Value> AccountTree(std::int64_t userId);

    // Group calls return the stored group record ({"title", "accountGroupId", "timestamp"}).
    // Saving a title the user already has returns that group: titles identify groups.
    StoreResult<Json::Value> SaveGroup(std::int64_t userId, const std::string& title);
    StoreResult<Json::Value> UpdateGroup(std::int64_t userId, std::int64_t groupId,
                                         const std::string& title);
    // By id, or by title when the client never learnt the id. The group's accounts are
    // kept: they move to the ungrouped group.
    StoreResult<Json::Value> DeleteGroup(std::int64_t userId, std::optional<std::int64_t> groupId,
                                         const std::optional<std::string>& title);

    // Account calls return the stored account record with "accountChildId" and
    // "accountGroupId". A missing or foreign group id means the ungrouped group.
    StoreResult<Json::Value> SaveAccount(std::int64_t userId, const AccountFields& fields);
    StoreResult<Json::Value> UpdateAccount(std::int64_t userId, std::int64_t childId,
                                           const AccountFields& fields);
    StoreResult<Json::Value> DeleteAccount(std::int64_t userId, std::int64_t childId);

  private:
    explicit ServiceStore(std::unique_ptr<Poco::Data::Session> session);

    std::optional<std::int64_t> FindGroupIdLocked(std::int64_t userId, const std::string& title);
    std::optional<std::int64_t> UngroupedGroupIdLocked(std::int64_t userId);
    bool GroupBelongsToUserLocked(std::int64_t userId, std::int64_t groupId);
    std::optional<Json::Value> GroupRecordLocked(std::int64_t userId, std::int64_t groupId);
    std::optional<Json::Value> AccountRecordLocked(std::int64_t userId, std::int64_t childId);

    // Every change of a user's groups or accounts goes through this before it commits.
    void ForgetTreeLocked(std::int64_t userId) { m_treeCache.erase(userId); }

    // account.get is by far the most frequent call (every sign-in, every refresh) and
    // its answer changes only through this class, so answers are kept until a change.
    // Users are never deleted, so a found user stays valid. Both caches are bounded.
    static constexpr std::size_t kMaxCachedUsers = 4096;

    std::mutex m_mutex;
    std::unique_ptr<Poco::Data::Session> m_session;
    std::unordered_map<std::int64_t, Json::Value> m_treeCache;
    std::unordered_map<std::int64_t, UserRecord> m_userCache;
};

}  // namespace Lumoba::Server
