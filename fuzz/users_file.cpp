// users.xml, the remembered service accounts: read at start and written back in
// canonical form. No remembered name may be lost on the way, and what is written
// once reads back the same.
#include "fuzz/support/fuzz_support.h"
#include "stores/users_property_tree_mgr.h"

using namespace Lumoba;

namespace {

struct Users {
    Utils::SettingsTable names;
    std::string lastUser, lastPassword, autoUser, autoPassword;
    bool operator==(const Users&) const = default;
};

Users Read(const std::filesystem::path& file) {
    Utils::CUsersPropertyTreeMgr users(file);  // reads; writes back when it goes
    return {users.Table(), users.lastLoginUserName, users.lastLoginPassword,
            users.autoLoginUserName, users.autoLoginPassword};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = Fuzz::AsText(data, size);
    const auto folder = Fuzz::FreshFolder();
    const auto file = folder / "users.xml";
    Fuzz::WriteBytes(file, input);
    const Users first = Read(file);
    const Users second = Read(file);
    for (const auto& [name, password] : first.names) {
        if (name.empty()) continue;  // an empty name cannot be stored
        Fuzz::Require(second.names.contains(name), "a remembered name survives a restart");
        Fuzz::Require(Utils::DecodeUserElementName(Utils::EncodeUserElementName(name)) == name,
                      "a name's element name decodes to the name");
    }
    Fuzz::Require(second.lastUser == first.lastUser || first.lastUser.empty(),
                  "the last login survives a restart");
    Fuzz::Require(Read(file) == second, "what was written once reads back the same");
    return 0;
}
