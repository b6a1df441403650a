#pragma once
// Users of the reference service made through its router, as another client would.
#include <cstdint>
#include <string>

namespace Lumoba::E2E {

// Registers a user at the service `serviceUrl` ("http://127.0.0.1:PORT"); the new
// user's id, or -1 when the service refused (the reply is then in `*reply`).
std::int64_t RegisterServiceUser(const std::string& serviceUrl, const std::string& userName,
                                 const std::string& password, const std::string& nickName,
                                 std::string* reply = nullptr);

}  // namespace Lumoba::E2E
