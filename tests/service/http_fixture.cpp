/*
 * Runs a Poco HTTP or HTTPS server on a loopback address and a system-chosen port, passing every
 * request to one caller-supplied handler. TempFolder is a temporary directory that is removed on
 * destruction. Factory owns the handler and gives each request a new Handler that refers to it, so
 * the handler lives as long as the server. For HTTPS the constructor creates a throwaway
 * self-signed certificate with the openssl command in its own folder. The destructor deletes that
 * folder after stopping the server and joining its threads.
 */
#include "tests/service/http_fixture.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>

#include <cstdlib>
#include <stdexcept>

namespace Lumoba::Testing {

namespace {

class Handler : public Poco::Net::HTTPRequestHandler {
  public:
    // Holds only a reference into the Factory's handler, which must outlive each request.
    explicit Handler(const HttpHandler& handler) : handler_(handler) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
        handler_(request, response);
    }

  private:
    const HttpHandler& handler_;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
  public:
    explicit Factory(HttpHandler handler) : handler_(std::move(handler)) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
        // Poco takes ownership of each returned handler and deletes it after the request.
        return new Handler(handler_);
    }

  private:
    HttpHandler handler_;
};

}  // namespace

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumoba-net-XXXXXX").string();
    // mkdtemp fills in the XXXXXX. Failure throws, so a TempFolder that was constructed always has
    // a real path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Errors are ignored so that destruction never throws.
    std::filesystem::remove_all(path_, ec);
}

HttpFixture::HttpFixture(HttpHandler handler, Scheme scheme, std::string host)
    : scheme_(scheme), host_(std::move(host)) {
    auto params = Poco::AutoPtr<Poco::Net::HTTPServerParams>(new Poco::Net::HTTPServerParams);
    // Up to eight requests run at once, and connections may stay open between requests.
    params->setMaxThreads(8);
    params->setKeepAlive(true);
    // Port 0 asks the system for a free port, which is read back from the bound socket.
    const Poco::Net::SocketAddress address(host_, 0);
    if (scheme == Scheme::kHttp) {
        Poco::Net::ServerSocket socket(address);
        port_ = socket.address().port();
        server_ = std::make_unique<Poco::Net::HTTPServer>(new Factory(std::move(handler)), pool_,
                                                          socket, params);
    } else {
        char pattern[] = "/tmp/lumoba-cert-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        certDir_ = pattern;
        const std::string key = (certDir_ / "key.pem").string();
        const std::string cert = (certDir_ / "cert.pem").string();
        // The key is unencrypted (-nodes) and valid for one day. Output is discarded, and any
        // nonzero exit throws.
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=lumoba-test -keyout " +
            key + " -out " + cert + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
        Poco::Net::Context::Ptr context = new Poco::Net::Context(
            Poco::Net::Context::SERVER_USE, key, cert, "", Poco::Net::Context::VERIFY_NONE);
        // 64 is the listen backlog.
        Poco::Net::SecureServerSocket socket(address, 64, context);
        port_ = socket.address().port();
        server_ = std::make_unique<Poco::Net::HTTPServer>(new Factory(std::move(handler)), pool_,
                                                          socket, params);
    }
    server_->start();
}

HttpFixture::~HttpFixture() {
    // stopAll(true) also closes open connections, so keep-alive clients cannot hold the server.
    // The pool is joined before the certificate folder is removed.
    server_->stopAll(true);
    server_.reset();
    pool_.joinAll();
    if (!certDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(certDir_, ec);
    }
}

std::string HttpFixture::Url(const std::string& path) const {
    return std::string(scheme_ == Scheme::kHttp ? "http" : "https") + "://" +
           (host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_) + ":" +
           std::to_string(port_) + path;
}

}  // namespace Lumoba::Testing
