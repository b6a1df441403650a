/*
 * Reads and writes the users file as a Boost property tree: the constructor loads it and the
 * destructor saves it unless KeepFileAsItIs was called. Every password and login field passes
 * through CredentialCipher in both directions, while user names become element names through a
 * reversible hex encoding. Save refuses while mustNotOverwrite_ is set, a flag handed to
 * LoadStoreTree during Load. RewriteUsersFile normalises a fully readable file by building and
 * dropping a temporary store.
 */
#include "stores/users_property_tree_mgr.h"

#include "platform/paths.h"
#include "stores/credential_cipher.h"
#include "stores/property_tree_file.h"
#include "stores/store_log.h"

namespace Lumoba::Utils {

namespace pt = boost::property_tree;

namespace {

constexpr std::string_view kEncodedPrefix = "_x";
constexpr const char* kHexDigits = "0123456789abcdef";

// Upper-case hex digits give -1, so a name written with them is not decoded and stays as it is.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Protect(std::string_view value) {
    std::string text;
    CredentialCipher::Encrypt(value, text);  // an empty value stays an empty element
    return text;
}

std::string Unprotect(const std::string& text) {
    std::string value;
    CredentialCipher::Decrypt(text, value);  // undecryptable: empty
    return value;
}

}  // namespace

std::string EncodeUserElementName(std::string_view userName) {
    if (userName.empty()) return {};
    if (IsPlainElementName(userName) && !userName.starts_with(kEncodedPrefix)) {
        return std::string(userName);
    }
    std::string name(kEncodedPrefix);
    // Each byte gives its high nibble, then its low one: "a.b" has the bytes 0x61 0x2e 0x62 and
    // becomes "_x612e62".
    for (unsigned char c : userName) {
        name.push_back(kHexDigits[c >> 4]);
        name.push_back(kHexDigits[c & 0x0F]);
    }
    return name;
}

std::string DecodeUserElementName(std::string_view elementName) {
    if (!elementName.starts_with(kEncodedPrefix)) return std::string(elementName);
    std::string_view hex = elementName.substr(kEncodedPrefix.size());
    // A bare prefix or an odd number of digits, such as "_x6", means the name is not encoded and
    // is returned as written.
    if (hex.empty() || hex.size() % 2 != 0) return std::string(elementName);
    std::string name;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) return std::string(elementName);
        // The shift binds tighter than the "|": the digits '6' and '1' give 0x61, the letter 'a'.
        name.push_back(static_cast<char>(high << 4 | low));
    }
    return name;
}

CUsersPropertyTreeMgr::CUsersPropertyTreeMgr(std::filesystem::path path)
    : CPropertyMgrBase(std::move(path)) {
    // The result of Load is dropped; a failed load leaves the table and the login fields empty.
    Load();
}

CUsersPropertyTreeMgr::~CUsersPropertyTreeMgr() {
    if (!keepFile_) Save();
}

bool CUsersPropertyTreeMgr::Load() {
    auto tree = LoadStoreTree(path_, "user", mustNotOverwrite_);
    if (!tree) return false;
    try {
        if (auto names = tree->get_child_optional("user.names")) {
            for (const auto& [element, child] : *names) {
                if (IsSpecialTreeNode(element)) continue;
                // Two elements that decode to one name, such as "bob" and "_x626f62", leave only
                // the one read later.
                table_.insert_or_assign(DecodeUserElementName(element),
                                        SettingValue(Unprotect(child.data())));
            }
        }
        // In this order; the first missing one ends the step, the rest stay empty.
        const std::pair<const char*, std::string*> logins[] = {
            {"user.last_login.userName", &lastLoginUserName},
            {"user.last_login.password", &lastLoginPassword},
            {"user.auto_login.userName", &autoLoginUserName},
            {"user.auto_login.password", &autoLoginPassword},
        };
        for (const auto& [path, field] : logins) {
            auto text = tree->get_optional<std::string>(path);
            // Stops at the first missing path, so a file without last_login also loses its
            // auto_login fields.
            if (!text) break;
            *field = Unprotect(*text);
        }
    } catch (const pt::ptree_error& e) {
        LogStoreNotice("users file partly read", e.what());
        return false;
    }
    return true;
}

bool CUsersPropertyTreeMgr::Save() {
    if (mustNotOverwrite_) {
        LogStoreNotice("not saving over a damaged users file", path_.string());
        return false;
    }
    pt::ptree tree;
    pt::ptree names;
    for (const auto& [userName, value] : table_) {
        const std::string element = EncodeUserElementName(userName);
        if (element.empty()) continue;  // an empty name cannot be stored
        const auto* password = std::get_if<std::string>(&value);
        // A value that is not a string is stored as an empty password.
        names.push_back({element, pt::ptree(Protect(password ? *password : std::string()))});
    }
    if (!names.empty()) tree.add_child("user.names", names);
    // An auto_login with an empty half is left out, so a load followed by a save drops it.
    if (!autoLoginUserName.empty() && !autoLoginPassword.empty()) {
        tree.put("user.auto_login.userName", Protect(autoLoginUserName));
        tree.put("user.auto_login.password", Protect(autoLoginPassword));
    }
    if (!lastLoginUserName.empty()) {
        tree.put("user.last_login.userName", Protect(lastLoginUserName));
        tree.put("user.last_login.password", Protect(lastLoginPassword));
    }
    // Keeps the root element when nothing else is written.
    if (tree.empty()) tree.put_child("user", pt::ptree());  // the root element, always
    return WritePropertyTreeFile(path_, tree);
}

std::filesystem::path UsersFilePath() {
    return Platform::ProgramDataFolder() / std::string(kUsersFileName);
}

bool RewriteUsersFile(const std::filesystem::path& path) {
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, is not created here.
    if (!std::filesystem::exists(path, ec)) return false;
    if (ReadStoreFile(path).state != StoreFileState::Read) {
        LogStoreNotice("users file left as it is", path.string());
        return false;
    }
    // The store's destructor writes the file back when it goes out of scope.
    CUsersPropertyTreeMgr store(path);  // written back when it goes
    return true;
}

}  // namespace Lumoba::Utils
