#pragma once
// Salted, slow password hashes (PBKDF2-HMAC-SHA256). The stored text names the
// scheme and its work factor so that the settings can be made stronger without
// breaking the hashes already stored: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Server {

class PasswordHasher {
  public:
    static constexpr int kIterations = 100000;

    // nullopt only when the system's random source fails.
    static std::optional<std::string> Hash(std::string_view password);

    // Constant-time comparison; a malformed stored text never verifies.
    static bool Verify(std::string_view password, std::string_view stored);
};

}  // namespace Lumoba::Server
