/*
 * Serves a fixed map of paths to HTML bodies over HTTP on 127.0.0.1. The constructor binds a
 * socket on port 0 so the system picks a free port, then records that port. It hands the socket to
 * a Poco HTTPServer, whose factory gives each request a fresh PageHandler. The map sits in a
 * shared_ptr to const that the factory and every handler share, so it never changes after
 * construction and outlives any handler still answering.
 */
#include "page_server.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>

namespace Lumoba::Test {

namespace {

using Pages = std::map<std::string, std::string>;

class PageHandler : public Poco::Net::HTTPRequestHandler {
  public:
    explicit PageHandler(std::shared_ptr<const Pages> pages) : pages_(std::move(pages)) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
        std::string path = request.getURI();
        // Drops the query, so "/frame?src=..." is looked up as "/frame"; with no '?', find gives
        // npos and substr keeps the whole URI.
        path = path.substr(0, path.find('?'));
        auto it = pages_->find(path);
        response.setContentType("text/html; charset=utf-8");
        // Set before the 404 branch, so unknown paths are also sent with no-store.
        response.set("Cache-Control", "no-store");
        if (it == pages_->end()) {
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            response.send() << "not found";
            return;
        }
        response.setContentLength(static_cast<std::streamsize>(it->second.size()));
        response.send() << it->second;
    }

  private:
    std::shared_ptr<const Pages> pages_;
};

class PageFactory : public Poco::Net::HTTPRequestHandlerFactory {
  public:
    explicit PageFactory(std::shared_ptr<const Pages> pages) : pages_(std::move(pages)) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
        return new PageHandler(pages_);
    }

  private:
    std::shared_ptr<const Pages> pages_;
};

}  // namespace

PageServer::PageServer(std::map<std::string, std::string> pages) {
    auto shared = std::make_shared<const Pages>(std::move(pages));
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    port_ = socket.address().port();
    server_ = std::make_unique<Poco::Net::HTTPServer>(new PageFactory(shared), socket,
                                                      new Poco::Net::HTTPServerParams);
    server_->start();
}

// stopAll(true) also aborts connections still open, so destruction does not wait for them.
PageServer::~PageServer() { server_->stopAll(true); }

std::string PageServer::Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace Lumoba::Test
