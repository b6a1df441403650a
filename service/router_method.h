#pragma once
// The router's method table and the request identifier that carries a method's
// index (low 8 bits) and a caller's sub-id (the bits above) to the reply.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Lumoba::Service {

enum RouterMethodIndex : int {
    kUpgradeVersionGet = 3,
    kUpgradeVersionCheck = 4,
    kUserRegister = 5,
    kUserAccountHasUserName = 6,
    kUserAccountHasNickName = 7,
    kAppGetName = 8,
    kAccountGet = 11,
    kAvatarGet = 12,
    kAccountSave = 15,
    kAccountDelete = 16,
    kAccountUpdate = 17,
    kAccountGroupSave = 20,
    kAccountGroupDelete = 21,
    kAccountGroupUpdate = 22,
};

// The method name of an index; nullopt for an index outside the table.
std::optional<std::string_view> RouterMethodName(int index);
// The index of a method name; nullopt for an unknown name.
std::optional<int> RouterMethodIndexOf(std::string_view name);
// Methods outside 2..9 act on a user's data and need a logged-in user.
constexpr bool RouterMethodNeedsLogin(int index) { return index < 2 || index > 9; }

// (subId << 8) | index, as a 32-bit value.
constexpr std::int32_t MakeRequestId(std::int32_t subId, int index) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(subId) << 8) |
                                     (static_cast<std::uint32_t>(index) & 0xFFu));
}
constexpr int RequestIndex(std::int32_t identifier) { return identifier & 0xFF; }
constexpr std::int32_t RequestSubId(std::int32_t identifier) { return identifier >> 8; }

}  // namespace Lumoba::Service
