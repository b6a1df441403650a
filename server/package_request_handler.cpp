/*
 * Serves one fixed file as an application/zip download for GET and HEAD, answering other methods
 * with 405. Its size is read from the filesystem first, so Content-Length is set while the body is
 * streamed straight from the open file.
 */
#include "server/package_request_handler.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/StreamCopier.h>

#include <fstream>

#include "server/http_reply.h"

namespace Lumoba::Server {

void PackageRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                          Poco::Net::HTTPServerResponse& response) {
    const std::string& method = request.getMethod();
    if (method != Poco::Net::HTTPRequest::HTTP_GET && method != Poco::Net::HTTPRequest::HTTP_HEAD) {
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        return;
    }
    std::ifstream in(m_file, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(m_file, ec);
    // A file that will not open, or whose size cannot be read, gives 404.
    if (!in || ec) {
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
        return;
    }
    response.setStatus(Poco::Net::HTTPResponse::HTTP_OK);
    response.setContentType("application/zip");
    response.setContentLength64(static_cast<Poco::UInt64>(size));
    response.set("Cache-Control", "no-store");
    // HEAD gets the same headers but no body.
    if (method == Poco::Net::HTTPRequest::HTTP_HEAD) {
        response.send();
        return;
    }
    Poco::StreamCopier::copyStream64(in, response.send());
}

}  // namespace Lumoba::Server
