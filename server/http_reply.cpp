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
    // After a refused body the connection may hold unread bytes: start afresh.
    if (status == Poco::Net::HTTPResponse::HTTP_REQUESTENTITYTOOLARGE) response.setKeepAlive(false);
    SendBody(response, status, kTextType,
             std::to_string(static_cast<int>(status)) + " " +
                 Poco::Net::HTTPResponse::getReasonForStatus(status) + "\n");
}

std::optional<std::string> ReadBody(Poco::Net::HTTPServerRequest& request, std::size_t maxBytes) {
    // A body that is too long is still read (up to a bound) and dropped, so that the
    // client is not cut off while sending and does get the 413 answer.
    constexpr std::size_t kMaxDrainBytes = 1u << 20;
    if (request.hasContentLength() &&
        request.getContentLength64() > static_cast<Poco::Int64>(kMaxDrainBytes)) {
        return std::nullopt;
    }
    std::string body;
    std::size_t total = 0;
    std::istream& in = request.stream();
    char buffer[4096];
    while ((in.read(buffer, sizeof buffer) || in.gcount() > 0) && total <= kMaxDrainBytes) {
        const auto count = static_cast<std::size_t>(in.gcount());
        total += count;
        if (total <= maxBytes) body.append(buffer, count);
    }
    if (total > maxBytes) return std::nullopt;
    return body;
}

}  // namespace Lumoba::Server
