#pragma once
// Sending a whole reply body at once (with its length, so connections stay alive),
// and reading a bounded request body.
#include <Poco/Net/HTTPResponse.h>

#include <optional>
#include <string>
#include <string_view>

namespace Poco::Net {
class HTTPServerRequest;
class HTTPServerResponse;
}  // namespace Poco::Net

namespace Lumoba::Server {

inline constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
inline constexpr std::string_view kJsonType = "application/json; charset=utf-8";
inline constexpr std::string_view kTextType = "text/plain; charset=utf-8";

void SendBody(Poco::Net::HTTPServerResponse& response, Poco::Net::HTTPResponse::HTTPStatus status,
              std::string_view contentType, const std::string& body);

// A short plain-text reply for a status (404, 405, 413, ...).
void SendStatus(Poco::Net::HTTPServerResponse& response,
                Poco::Net::HTTPResponse::HTTPStatus status);

// The request body when it is at most `maxBytes`; nullopt when it is longer (the
// connection should then be closed after the answer, which SendStatus does for 413).
std::optional<std::string> ReadBody(Poco::Net::HTTPServerRequest& request, std::size_t maxBytes);

}  // namespace Lumoba::Server
