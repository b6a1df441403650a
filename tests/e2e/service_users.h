#pragma once
// Users of the reference service made through its router, as another client would.
#include <json/value.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Lumoba::E2E {

// Registers a user at the service `serviceUrl` ("http://127.0.0.1:PORT"); the new
// user's id, or -1 when the service refused (the reply is then in `*reply`).
std::int64_t RegisterServiceUser(const std::string& serviceUrl, const std::string& userName,
                                 const std::string& password, const std::string& nickName,
                                 std::string* reply = nullptr);

// Calls router method `method` of the service for user `userId`, as another client
// of that user would: `encoded` members travel Base64-encoded, `plain` ones (ids)
// as they are. The parsed reply, or std::nullopt when there was none.
std::optional<Json::Value> CallServiceRouter(const std::string& serviceUrl,
                                             const std::string& method, std::int64_t userId,
                                             const std::map<std::string, std::string>& encoded,
                                             const std::map<std::string, std::string>& plain = {});

}  // namespace Lumoba::E2E
