#include "server/http_reply.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include <istream>

namespace Lumoba::Server {

void SendBody(Poco::Net::HTTPServerResponse& response, Poco::Net::HTTPResponse::HTTPStatus status,
              std::string_view contentType, const std::string& body) {
    response.setStatusAndReason(status);
    response.setContentType(std::string(contentType));
    response.set("X-Content-Type-Options", "nosniff");
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.sendBuffer(body.data(), body.size());
}

void SendStatus(Poco::Net::HTTPServerResponse& response,
                Poco::Net::HTTPResponse::HTTPStatus status) {
    SendBody(response, status, kTextType,
             std::to_string(static_cast<int>(status)) + " " +
                 Poco::Net::HTTPResponse::getReasonForStatus(status) + "\n");
}

std::optional<std::string> ReadBody(Poco::Net::HTTPServerRequest& request, std::size_t maxBytes) {
    if (request.hasContentLength() &&
        request.getContentLength64() > static_cast<Poco::Int64>(maxBytes)) {
        return std::nullopt;
    }
    std::string body;
    std::istream& in = request.stream();
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        body.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (body.size() > maxBytes) return std::nullopt;
    }
    return body;
}

}  // namespace Lumoba::Server
