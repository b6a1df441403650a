#pragma once
// Accounts and cookie sessions of the demonstration game site. They live in memory
// only: the site exists to try automatic login, not to keep anything. The first
// sign-in with a new name creates that account; later sign-ins must repeat its password.
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace Lumoba::Server {

class DemoSiteSessions {
  public:
    static constexpr std::size_t kMaxEntries = 10000;

    enum class SignInResult { Ok, WrongPassword, Refused };

    // On success `token` is the new session's cookie value.
    SignInResult SignIn(const std::string& name, const std::string& password, std::string& token);
    std::optional<std::string> UserOf(const std::string& token) const;
    void SignOut(const std::string& token);

  private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_passwordHashes;  // name -> hash
    std::map<std::string, std::string> m_sessions;        // token -> name
};

}  // namespace Lumoba::Server
