#pragma once
// The service's sign-in sessions: a random token (the cookie's value) names the
// signed-in user. They live in memory: a restarted service asks users to sign in
// again, which the browser's automatic login does by itself. The table is bounded;
// when it is full the oldest session goes first.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace Lumoba::Server {

class ServiceSessions {
  public:
    static constexpr std::size_t kMaxSessions = 10000;
    static constexpr const char* kCookieName = "lumoba_session";

    // A new session of `userId`; its token, or nullopt when no random token could be made.
    std::optional<std::string> Open(std::int64_t userId);
    // The user of the session `token`, or nullopt for an unknown or ended one.
    std::optional<std::int64_t> UserOf(const std::string& token) const;
    // Ends the session `token` (an unknown token is ignored).
    void Close(const std::string& token);

  private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::int64_t> m_users;  // token -> user id
    std::deque<std::string> m_order;              // tokens, oldest first (may hold closed ones)
};

}  // namespace Lumoba::Server
