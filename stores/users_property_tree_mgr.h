#pragma once
// The users file (users.xml in the data folder): the remembered service accounts
// with their passwords, the account of the last login and the account chosen for
// automatic login. Every stored value is protected with CredentialCipher:
//   <user>
//       <names><USERNAME>cipher(password)</USERNAME>...</names>
//       <last_login><userName>cipher</userName><password>cipher</password></last_login>
//       <auto_login><userName>cipher</userName><password>cipher</password></auto_login>
//   </user>
//
// A user name is its own element name. Names that cannot be one (not an ASCII
// letter or "_" followed by letters, digits, "_" or "-"; a dot, which separates
// path steps; a reserved "xml" prefix; any non-ASCII byte) are written as "_x"
// followed by the lower-case hex digits of their bytes ("a.b" -> "_x612e62"). A
// plain name that itself starts with "_x" is written the same way, so the two
// forms never collide. Reading accepts both forms.
#include <filesystem>
#include <string>
#include <string_view>

#include "stores/property_mgr_base.h"

namespace Lumoba::Utils {

inline constexpr std::string_view kUsersFileName = "users.xml";

class CUsersPropertyTreeMgr : public CPropertyMgrBase {
  public:
    // Loads `path` at once.
    explicit CUsersPropertyTreeMgr(std::filesystem::path path);
    // Saves to the file: the object destroyed last decides the file's content.
    ~CUsersPropertyTreeMgr() override;

    bool Load() override;
    bool Save() override;
    // The file is not written when this object goes: for a reader in another
    // process than the one that owns the file (the home tab's automatic login).
    void KeepFileAsItIs() { keepFile_ = true; }

    // Table: user name -> password (string values, clear text in memory).
    std::string autoLoginUserName;
    std::string autoLoginPassword;
    std::string lastLoginUserName;
    std::string lastLoginPassword;

  private:
    bool keepFile_ = false;
};

// The element name a user name is stored under (see above), and back. An empty
// name has no element name (empty result); DecodeUserElementName returns
// names it does not recognise as encoded unchanged.
std::string EncodeUserElementName(std::string_view userName);
std::string DecodeUserElementName(std::string_view elementName);

// <data folder>/users.xml
std::filesystem::path UsersFilePath();

// The start-up pass over the users file: read and written back in canonical form
// (an auto_login with an empty half is dropped). A missing file stays missing and
// a file that cannot be read whole is left untouched, so nothing is lost. True
// when the file was read and written back.
bool RewriteUsersFile(const std::filesystem::path& path);

}  // namespace Lumoba::Utils
