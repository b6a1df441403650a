// The account and account-group methods of the router.
#include <charconv>

#include "server/router.h"
#include "server/router_error.h"

namespace Lumoba::Server {

namespace {

enum class IdState { Absent, Valid, Invalid };

struct IdParameter {
    IdState state = IdState::Absent;
    std::int64_t value = 0;
};

// Ids travel as plain decimal text.
IdParameter ReadId(const RouterCall& call, const char* name) {
    // The first query value with this name decides: a missing parameter is Absent with value 0, so
    // callers can tell an omitted id from a malformed one.
    const std::string* text = call.query->First(name);
    if (!text) return {};
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must parse as a positive int64, so "12abc" (stops after two characters), "0",
    // "-3", an empty value or one that overflows int64 are all Invalid.
    if (error != std::errc() || end != text->data() + text->size() || value <= 0) {
        return {IdState::Invalid, 0};
    }
    return {IdState::Valid, value};
}

Json::Value BadId(const char* name) {
    return MakeRouterError(RouterErrorCode::BadParameter, std::string("编号不合法: ") + name);
}

// Ok passes the stored value through and NotFound uses the caller's message. Both name conflicts
// share the group-name message, and Failed falls through to the generic store failure.
Json::Value FromStore(const StoreResult<Json::Value>& result, const char* notFound) {
    switch (result.status) {
        case StoreStatus::Ok:
            return result.value;
        case StoreStatus::NotFound:
            return MakeRouterError(RouterErrorCode::NotFound, notFound);
        case StoreStatus::NameTaken:
        case StoreStatus::NickTaken:
            return MakeRouterError(RouterErrorCode::NameTaken, "分组名称已存在");
        case StoreStatus::Failed:
            break;
    }
    return MakeRouterError(RouterErrorCode::StoreFailure, "服务暂时不可用");
}

// Each text field is filled only when the call carries it and stays nullopt otherwise. An absent
// group id leaves accountGroupId untouched, while an invalid one sets `error` and returns nullopt,
// which callers must then return.
std::optional<AccountFields> ReadAccountFields(const RouterCall& call, Json::Value& error) {
    AccountFields fields;
    auto text = [&call](const char* name) -> std::optional<std::string> {
        const std::string* value = call.Text(name);
        return value ? std::optional<std::string>(*value) : std::nullopt;
    };
    fields.title = text("title");
    fields.url = text("url");
    fields.pageUserId = text("pageUserId");
    fields.pagePasswordId = text("pagePasswordId");
    fields.userName = text("userName");
    fields.password = text("password");
    const IdParameter group = ReadId(call, "accountGroupId");
    if (group.state == IdState::Invalid) {
        error = BadId("accountGroupId");
        return std::nullopt;
    }
    if (group.state == IdState::Valid) fields.accountGroupId = group.value;
    return fields;
}

// The size is counted in bytes, so a title of three-byte UTF-8 Chinese characters reaches the 256
// limit at 85 characters.
bool AcceptableTitle(const std::string* title) {
    return title && !title->empty() && title->size() <= 256;
}

}  // namespace

Json::Value Router::AccountGet(const RouterCall& call) const {
    return FromStore(m_store.AccountTree(call.userId), "用户不存在");
}

Json::Value Router::AccountSave(const RouterCall& call) const {
    Json::Value error;
    const auto fields = ReadAccountFields(call, error);
    if (!fields) return error;
    return FromStore(m_store.SaveAccount(call.userId, *fields), "分组不存在");
}

Json::Value Router::AccountUpdate(const RouterCall& call) const {
    Json::Value error;
    const auto fields = ReadAccountFields(call, error);
    if (!fields) return error;
    const IdParameter child = ReadId(call, "accountChildId");
    // Updating needs a child id, so Absent and Invalid are both rejected here, unlike in
    // AccountDelete.
    if (child.state != IdState::Valid) return BadId("accountChildId");
    return FromStore(m_store.UpdateAccount(call.userId, child.value, *fields), "帐号不存在");
}

Json::Value Router::AccountDelete(const RouterCall& call) const {
    const IdParameter child = ReadId(call, "accountChildId");
    // Only a malformed id is an error; an omitted id skips the store and replies {"deleted":
    // false}.
    if (child.state == IdState::Invalid) return BadId("accountChildId");
    Json::Value reply(Json::objectValue);
    if (child.state == IdState::Valid) {
        const auto result = m_store.DeleteAccount(call.userId, child.value);
        // Only Ok and Failed leave this branch. Any other status, such as NotFound, echoes the id
        // with "deleted" false.
        if (result.status == StoreStatus::Ok) return result.value;
        // The status is Failed here, so FromStore returns the store-failure error and the empty
        // notFound text is never used.
        if (result.status == StoreStatus::Failed) return FromStore(result, "");
        reply["accountChildId"] = Json::Int64(child.value);
    }
    // Deleting what is not (or no longer) stored leaves the store as the caller wants it;
    // this happens for accounts that were added while the service was unreachable.
    reply["deleted"] = false;
    return reply;
}

Json::Value Router::GroupSave(const RouterCall& call) const {
    const std::string* title = call.Text("title");
    if (!AcceptableTitle(title))
        return MakeRouterError(RouterErrorCode::BadParameter, "分组名称不合法");
    return FromStore(m_store.SaveGroup(call.userId, *title), "分组不存在");
}

Json::Value Router::GroupUpdate(const RouterCall& call) const {
    const std::string* title = call.Text("title");
    if (!AcceptableTitle(title))
        return MakeRouterError(RouterErrorCode::BadParameter, "分组名称不合法");
    const IdParameter group = ReadId(call, "accountGroupId");
    if (group.state != IdState::Valid) return BadId("accountGroupId");
    return FromStore(m_store.UpdateGroup(call.userId, group.value, *title), "分组不存在");
}

Json::Value Router::GroupDelete(const RouterCall& call) const {
    const IdParameter group = ReadId(call, "accountGroupId");
    if (group.state == IdState::Invalid) return BadId("accountGroupId");
    const std::string* title = call.Text("title");
    // A group may be named by id, by title or by both. With neither given, the call is reported as
    // a bad accountGroupId.
    if (group.state == IdState::Absent && !title) return BadId("accountGroupId");
    const auto result = m_store.DeleteGroup(
        call.userId, group.state == IdState::Valid ? std::optional(group.value) : std::nullopt,
        title ? std::optional(*title) : std::nullopt);
    return FromStore(result, "分组不存在");
}

}  // namespace Lumoba::Server
