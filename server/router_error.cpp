/*
 * Builds the router's error replies as JSON objects with the numeric code stored as a string, and
 * recognises a reply as an error by its "code" member.
 */
#include "server/router_error.h"

#include <string>

namespace Lumoba::Server {

Json::Value MakeRouterError(RouterErrorCode code, std::string_view message) {
    Json::Value error(Json::objectValue);
    error["code"] = std::to_string(static_cast<int>(code));
    error["message"] = std::string(message);
    return error;
}

bool IsRouterError(const Json::Value& reply) { return reply.isObject() && reply.isMember("code"); }

}  // namespace Lumoba::Server
