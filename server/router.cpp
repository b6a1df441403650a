/*
 * Turns one raw router query into a JSON reply. Handle parses the query, looks up the secret for
 * the application key, and checks the signature over the first value of every parameter except
 * "sign". It then finds the method in a table that says whether the method needs a user and which
 * parameters are Base64 text, decodes and checks those, loads the user when required, and hands a
 * RouterCall to Run. Run dispatches by name through a second table of member pointers, so a method
 * must appear in both tables to be reachable. Each failure returns an error object with a code and
 * a message.
 */
#include "server/router.h"

#include <openssl/crypto.h>

#include <array>
#include <charconv>
#include <set>

#include "server/password_hasher.h"
#include "server/router_error.h"
#include "server/router_text.h"
#include "service/router_signature.h"

namespace Lumoba::Server {

namespace {

using Handler = Json::Value (Router::*)(const RouterCall&) const;

// The text members of a game-account record; they travel Base64-encoded.
constexpr std::array<const char*, 6> kAccountText{"title",          "url",      "pageUserId",
                                                  "pagePasswordId", "userName", "password"};

// One accepted method: whether it needs a signed-in user, and which parameters Handle decodes from
// Base64 and checks as UTF-8 before the handler sees them.
struct MethodEntry {
    std::string_view name;
    bool needsUser;
    std::vector<const char*> textParameters;
};

const std::vector<MethodEntry>& MethodTable() {
    static const std::vector<MethodEntry> table{
        {"upgrade.versionget", false, {}},
        {"upgrade.versioncheck", false, {"versionId", "istest"}},
        {"user.register", false, {"userName", "password", "nickname", "nickName"}},
        {"user.accountHasUserName", false, {"userName"}},
        {"user.accountHasNickName", false, {"nickName"}},
        {"app.getName", false, {"Letters"}},
        {"account.get", true, {}},
        {"avatar.get", true, {}},
        {"account.save", true, {kAccountText.begin(), kAccountText.end()}},
        {"account.delete", true, {kAccountText.begin(), kAccountText.end()}},
        {"account.update", true, {kAccountText.begin(), kAccountText.end()}},
        {"accountGroup.save", true, {"title"}},
        {"accountGroup.delete", true, {"title"}},
        {"accountGroup.update", true, {"title"}},
    };
    return table;
}

// Only a whole positive decimal number passes: "42" gives 42, while "0", "-3", "42x" and values
// beyond int64 give nullopt.
std::optional<std::int64_t> ParseId(const std::string* text) {
    if (!text) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

bool SameText(const std::string& a, const std::string& b) {
    // CRYPTO_memcmp needs equal lengths, so the sizes are compared first.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Names and nicknames: printable (no control characters), bounded.
bool IsAcceptableName(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (const char c : text) {
        // Bytes at 0x80 and above pass, so UTF-8 letters are allowed; the limit counts bytes, so
        // 64 bytes fit 21 three-byte characters but not 22.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace

// The router keeps references to the store, catalogue and update description, so all three must
// outlive it; publicBase is held by value.
Router::Router(ServiceStore& store, const GameCatalogue& catalogue, const UpgradeConfig& upgrade,
               std::string publicBase)
    : m_store(store),
      m_catalogue(catalogue),
      m_upgrade(upgrade),
      m_publicBase(std::move(publicBase)) {}

Json::Value Router::Handle(std::string_view rawQuery) const {
    const auto query = QueryParameters::Parse(rawQuery);
    // A query that fails to parse is rejected before any key or signature check.
    if (!query) return MakeRouterError(RouterErrorCode::MalformedQuery, "请求格式错误");

    // A client without an "appKey" signs with the first application's secret.
    const std::string* appKey = query->First("appKey");
    // An appKey with no known secret stops the call before the method or signature are looked at.
    const auto secret = Service::SecretForAppKey(appKey ? *appKey : "00001");
    if (!secret) return MakeRouterError(RouterErrorCode::UnknownAppKey, "未知的应用");

    const std::string* method = query->First("method");
    if (!method || method->empty()) {
        return MakeRouterError(RouterErrorCode::MalformedQuery, "请求缺少方法名");
    }
    const std::string* sign = query->First("sign");
    if (!sign || sign->empty()) return MakeRouterError(RouterErrorCode::BadSignature, "缺少签名");

    // The signature covers the first value of each name, the same values First returns, minus
    // "sign" itself; for user.register the password is left out too.
    auto signing = query->SigningMap();
    signing.erase("sign");
    std::set<std::string> excluded;
    if (*method == "user.register") excluded.insert("password");
    const std::string expected = Service::ComputeRouterSignature(signing, excluded, *secret);
    // A bad signature is reported before the method is checked, so only a correctly signing client
    // learns that a method is unknown.
    if (!SameText(expected, *sign))
        return MakeRouterError(RouterErrorCode::BadSignature, "签名错误");

    const MethodEntry* entry = nullptr;
    // Method names are matched exactly, including case.
    for (const MethodEntry& candidate : MethodTable()) {
        if (candidate.name == *method) entry = &candidate;
    }
    if (!entry) return MakeRouterError(RouterErrorCode::UnknownMethod, "未知的方法");

    RouterCall call;
    call.method = *method;
    // Points at the local parsed query, valid only until Handle returns.
    call.query = &*query;
    for (const char* name : entry->textParameters) {
        const std::string* value = query->First(name);
        // Absent text parameters are skipped here, and each handler decides whether it needs them;
        // parameters not listed stay raw in call.query.
        if (!value) continue;
        auto decoded = DecodeRouterBase64(*value);
        if (!decoded) {
            return MakeRouterError(RouterErrorCode::BadBase64,
                                   std::string("参数编码错误: ") + name);
        }
        if (!IsValidUtf8(*decoded)) {
            return MakeRouterError(RouterErrorCode::BadParameter,
                                   std::string("参数不是有效的文本: ") + name);
        }
        call.text.emplace(name, std::move(*decoded));
    }

    if (entry->needsUser) {
        // The router protocol identifies the user by this number alone; ids are random
        // and unguessable so that knowing one's own id reveals nobody else's.
        const auto userId = ParseId(query->First("userId"));
        if (!userId) return MakeRouterError(RouterErrorCode::UnknownUser, "用户未登录");
        // Store failure and unknown user get different codes, so a client can tell a passing
        // outage from an id that does not exist.
        const auto user = m_store.FindUserById(*userId);
        if (user.status == StoreStatus::Failed) {
            return MakeRouterError(RouterErrorCode::StoreFailure, "服务暂时不可用");
        }
        if (user.status != StoreStatus::Ok) {
            return MakeRouterError(RouterErrorCode::UnknownUser, "用户不存在");
        }
        // userId and nickName are set only for methods that need a user, so other handlers must
        // not rely on them.
        call.userId = *userId;
        call.nickName = user.value.nickName;
    }
    return Run(call);
}

Json::Value Router::Run(const RouterCall& call) const {
    static const std::vector<std::pair<std::string_view, Handler>> handlers{
        {"upgrade.versionget", &Router::VersionGet},
        {"upgrade.versioncheck", &Router::VersionCheck},
        {"user.register", &Router::Register},
        {"user.accountHasUserName", &Router::HasUserName},
        {"user.accountHasNickName", &Router::HasNickName},
        {"app.getName", &Router::GetName},
        {"account.get", &Router::AccountGet},
        {"avatar.get", &Router::AvatarGet},
        {"account.save", &Router::AccountSave},
        {"account.delete", &Router::AccountDelete},
        {"account.update", &Router::AccountUpdate},
        {"accountGroup.save", &Router::GroupSave},
        {"accountGroup.delete", &Router::GroupDelete},
        {"accountGroup.update", &Router::GroupUpdate},
    };
    // A method listed in MethodTable but missing here still reaches this fallback and gets
    // UnknownMethod.
    for (const auto& [name, handler] : handlers) {
        if (name == call.method) return (this->*handler)(call);
    }
    return MakeRouterError(RouterErrorCode::UnknownMethod, "未知的方法");
}

Json::Value Router::VersionGet(const RouterCall&) const { return m_upgrade.Latest(m_publicBase); }

Json::Value Router::VersionCheck(const RouterCall& call) const {
    const std::string* installed = call.Text("versionId");
    // A missing versionId is passed on as an empty string.
    return m_upgrade.CheckReply(installed ? *installed : std::string(), m_publicBase);
}

Json::Value Router::Register(const RouterCall& call) const {
    const std::string* userName = call.Text("userName");
    const std::string* password = call.Text("password");
    // "nickname" is tried before "nickName"; both spellings are in the method's text parameters.
    const std::string* nickName = call.Text("nickname");
    if (!nickName) nickName = call.Text("nickName");
    if (!userName || !IsAcceptableName(*userName)) {
        return MakeRouterError(RouterErrorCode::BadParameter, "用户名不合法");
    }
    if (!nickName || !IsAcceptableName(*nickName)) {
        return MakeRouterError(RouterErrorCode::BadParameter, "昵称不合法");
    }
    // Lengths are counted in bytes of the decoded password: 6 to 128.
    if (!password || password->size() < 6 || password->size() > 128) {
        return MakeRouterError(RouterErrorCode::BadParameter, "密码长度错误");
    }
    // A random-source failure in hashing is reported as a store failure.
    const auto hash = PasswordHasher::Hash(*password);
    if (!hash) return MakeRouterError(RouterErrorCode::StoreFailure, "服务暂时不可用");
    const auto created = m_store.CreateUser(*userName, *nickName, *hash);
    switch (created.status) {
        case StoreStatus::Ok:
            break;
        case StoreStatus::NameTaken:
            return MakeRouterError(RouterErrorCode::NameTaken, "用户名已被注册");
        case StoreStatus::NickTaken:
            // A taken nickname shares the NameTaken code and differs only in its message.
            return MakeRouterError(RouterErrorCode::NameTaken, "昵称已被使用");
        default:
            return MakeRouterError(RouterErrorCode::StoreFailure, "服务暂时不可用");
    }
    Json::Value reply(Json::objectValue);
    reply["userId"] = Json::Int64(created.value.id);
    reply["userName"] = created.value.userName;
    reply["nickName"] = created.value.nickName;
    return reply;
}

Json::Value Router::HasUserName(const RouterCall& call) const {
    const std::string* userName = call.Text("userName");
    if (!userName) return MakeRouterError(RouterErrorCode::BadParameter, "缺少用户名");
    const auto taken = m_store.UserNameTaken(*userName);
    if (!taken) return MakeRouterError(RouterErrorCode::StoreFailure, "服务暂时不可用");
    Json::Value reply(Json::objectValue);
    reply["accountHasUserName"] = *taken;
    return reply;
}

Json::Value Router::HasNickName(const RouterCall& call) const {
    const std::string* nickName = call.Text("nickName");
    if (!nickName) return MakeRouterError(RouterErrorCode::BadParameter, "缺少昵称");
    const auto taken = m_store.NickNameTaken(*nickName);
    if (!taken) return MakeRouterError(RouterErrorCode::StoreFailure, "服务暂时不可用");
    Json::Value reply(Json::objectValue);
    reply["accountHasNickName"] = *taken;
    return reply;
}

Json::Value Router::GetName(const RouterCall& call) const {
    const std::string* letters = call.Text("Letters");
    Json::Value names(Json::arrayValue);
    for (const GameEntry* game : m_catalogue.Search(letters ? *letters : std::string())) {
        // Each row is positional: id, name, icon address, subtitle, description.
        Json::Value row(Json::arrayValue);
        row.append(game->id);
        row.append(game->name);
        const bool local = !game->icon.empty() && game->icon.front() == '/';
        row.append(local ? m_publicBase + game->icon : game->icon);
        row.append(game->subtitle);
        row.append(game->description);
        names.append(std::move(row));
    }
    if (names.empty()) {
        // One nameless row tells the address bar that nothing matched, so that it does
        // not ask again while the user keeps typing the same word.
        Json::Value row(Json::arrayValue);
        // Five empty strings, matching the five columns of a real row.
        for (int i = 0; i < 5; ++i) row.append("");
        names.append(std::move(row));
    }
    Json::Value reply(Json::objectValue);
    reply["appNames"] = std::move(names);
    return reply;
}

Json::Value Router::AvatarGet(const RouterCall& call) const {
    Json::Value reply(Json::objectValue);
    // Every user gets the same default avatar address; userId and nickName come from the user that
    // Handle loaded.
    reply["userId"] = Json::Int64(call.userId);
    reply["nickName"] = call.nickName;
    reply["avatarUrl"] = m_publicBase + "/static/avatars/default.png";
    return reply;
}

}  // namespace Lumoba::Server
