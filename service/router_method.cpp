/*
 * Maps router method indexes to their wire names and back through one fixed table, searched
 * linearly in both directions; an index or name that is not in the table yields nullopt.
 */
#include "service/router_method.h"

#include <array>
#include <utility>

namespace Lumoba::Service {

namespace {

// The indexes are not contiguous, so the table holds pairs and is not indexed directly. Each index
// and each name appears only once, so both lookups have a single answer.
constexpr std::array<std::pair<int, std::string_view>, 14> kMethods{{
    {kUpgradeVersionGet, "upgrade.versionget"},
    {kUpgradeVersionCheck, "upgrade.versioncheck"},
    {kUserRegister, "user.register"},
    {kUserAccountHasUserName, "user.accountHasUserName"},
    {kUserAccountHasNickName, "user.accountHasNickName"},
    {kAppGetName, "app.getName"},
    {kAccountGet, "account.get"},
    {kAvatarGet, "avatar.get"},
    {kAccountSave, "account.save"},
    {kAccountDelete, "account.delete"},
    {kAccountUpdate, "account.update"},
    {kAccountGroupSave, "accountGroup.save"},
    {kAccountGroupDelete, "accountGroup.delete"},
    {kAccountGroupUpdate, "accountGroup.update"},
}};

}  // namespace

std::optional<std::string_view> RouterMethodName(int index) {
    for (const auto& [methodIndex, name] : kMethods) {
        if (methodIndex == index) return name;
    }
    return std::nullopt;
}

std::optional<int> RouterMethodIndexOf(std::string_view name) {
    for (const auto& [methodIndex, methodName] : kMethods) {
        if (methodName == name) return methodIndex;
    }
    return std::nullopt;
}

}  // namespace Lumoba::Service
