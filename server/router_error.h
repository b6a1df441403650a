#pragma once
// Error replies of the router: {"code": "<number>", "message": "<text>"}. The client
// shows the message to the user, so the texts are short and in the program's language.
#include <json/value.h>

#include <string_view>

namespace Lumoba::Server {

// Wire codes; never renumber, add new ones at the end.
enum class RouterErrorCode {
    BadSignature = 1001,
    UnknownAppKey = 1002,
    MalformedQuery = 1003,
    BadBase64 = 1004,
    UnknownMethod = 1005,
    UnknownUser = 1006,
    BadParameter = 1007,
    NameTaken = 1008,
    NotFound = 1009,
    StoreFailure = 1500,
};

Json::Value MakeRouterError(RouterErrorCode code, std::string_view message);

// True when `reply` is an error object made by MakeRouterError (or any object with "code").
bool IsRouterError(const Json::Value& reply);

}  // namespace Lumoba::Server
