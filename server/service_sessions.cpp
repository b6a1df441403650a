#include "server/service_sessions.h"

#include "server/secure_random.h"

namespace Lumoba::Server {

std::optional<std::string> ServiceSessions::Open(std::int64_t userId) {
    auto token = RandomToken();
    if (!token) return std::nullopt;
    std::lock_guard lock(m_mutex);
    while (m_users.size() >= kMaxSessions && !m_order.empty()) {
        m_users.erase(m_order.front());
        m_order.pop_front();
    }
    m_users[*token] = userId;
    m_order.push_back(*token);
    // Closed sessions leave their tokens in the order list; drop them now and then
    // so the list stays as bounded as the table.
    if (m_order.size() > 2 * kMaxSessions) {
        std::erase_if(m_order, [this](const std::string& t) { return !m_users.count(t); });
    }
    return token;
}

std::optional<std::int64_t> ServiceSessions::UserOf(const std::string& token) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_users.find(token);
    if (it == m_users.end()) return std::nullopt;
    return it->second;
}

void ServiceSessions::Close(const std::string& token) {
    std::lock_guard lock(m_mutex);
    m_users.erase(token);
}

}  // namespace Lumoba::Server
