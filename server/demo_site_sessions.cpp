/*
 * Holds demonstration accounts and sessions in two maps guarded by one mutex. SignIn checks
 * lengths, then verifies against or creates the account's password hash, and finally stores a
 * fresh random token for the name. UserOf and SignOut look up or erase by token. The lock is held
 * only around map access, never across hashing or token generation.
 */
#include "server/demo_site_sessions.h"

#include "server/password_hasher.h"
#include "server/secure_random.h"

namespace Lumoba::Server {

DemoSiteSessions::SignInResult DemoSiteSessions::SignIn(const std::string& name,
                                                        const std::string& password,
                                                        std::string& token) {
    // The limits are in bytes: names of 1 to 64, passwords of 3 to 128.
    if (name.empty() || name.size() > 64 || password.size() < 3 || password.size() > 128) {
        return SignInResult::Refused;
    }
    std::optional<std::string> known;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_passwordHashes.find(name); it != m_passwordHashes.end()) {
            known = it->second;
        }
    }
    // The slow hash runs outside the lock so that one sign-in does not stall the site.
    if (known) {
        if (!PasswordHasher::Verify(password, *known)) return SignInResult::WrongPassword;
    } else {
        const auto hash = PasswordHasher::Hash(password);
        if (!hash) return SignInResult::Refused;
        std::lock_guard lock(m_mutex);
        // The cap is checked again under the lock because other sign-ins may have added names
        // since the lookup. A name already present does not count as new.
        if (m_passwordHashes.size() >= kMaxEntries && !m_passwordHashes.count(name)) {
            return SignInResult::Refused;
        }
        m_passwordHashes.emplace(name, *hash);  // a concurrent first sign-in keeps its own
    }
    const auto newToken = RandomToken();
    if (!newToken) return SignInResult::Refused;
    std::lock_guard lock(m_mutex);
    // When full, the map's first entry, the smallest token, is dropped; this is not necessarily
    // the oldest session.
    if (m_sessions.size() >= kMaxEntries) m_sessions.erase(m_sessions.begin());
    m_sessions[*newToken] = name;
    token = *newToken;
    return SignInResult::Ok;
}

std::optional<std::string> DemoSiteSessions::UserOf(const std::string& token) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end()) return std::nullopt;
    return it->second;
}

void DemoSiteSessions::SignOut(const std::string& token) {
    std::lock_guard lock(m_mutex);
    m_sessions.erase(token);
}

}  // namespace Lumoba::Server
