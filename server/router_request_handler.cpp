/*
 * Serves router requests: only GET is accepted, the raw text after the first "?" goes to the
 * shared Router, and the JSON reply is sent compactly with status 200 and with caching forbidden.
 */
#include "server/router_request_handler.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include "server/html_text.h"
#include "server/http_reply.h"

namespace Lumoba::Server {

void RouterRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                         Poco::Net::HTTPServerResponse& response) {
    if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_GET) {
        response.set("Allow", "GET");
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        return;
    }
    // The query is taken raw, undecoded: the router decodes it itself, strictly.
    const std::string& uri = request.getURI();
    const std::size_t mark = uri.find('?');
    // A URI without "?" gives the router an empty query; the request itself is not refused here.
    const std::string_view query =
        mark == std::string::npos ? std::string_view() : std::string_view(uri).substr(mark + 1);
    response.set("Cache-Control", "no-store");
    SendBody(response, Poco::Net::HTTPResponse::HTTP_OK, kJsonType,
             CompactJson(m_router.Handle(query)));
}

}  // namespace Lumoba::Server
