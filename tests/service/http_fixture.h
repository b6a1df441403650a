#pragma once
// A small HTTP (or HTTPS with a throw-away self-signed certificate) server on
// 127.0.0.1 with an ephemeral port, answering every request with a test's handler.
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/ThreadPool.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace Lumoba::Testing {

using HttpHandler =
    std::function<void(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse&)>;

class HttpFixture {
  public:
    enum class Scheme { kHttp, kHttps };

    // `host` is the loopback address to listen on: "127.0.0.1" or "::1".
    explicit HttpFixture(HttpHandler handler, Scheme scheme = Scheme::kHttp,
                         std::string host = "127.0.0.1");
    ~HttpFixture();

    unsigned short port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (or https; "[::1]" for IPv6).
    std::string Url(const std::string& path) const;

  private:
    std::filesystem::path certDir_;
    Poco::ThreadPool pool_{2, 8};
    std::unique_ptr<Poco::Net::HTTPServer> server_;
    unsigned short port_ = 0;
    Scheme scheme_;
    std::string host_;
};

// A temporary folder removed with its content at destruction.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace Lumoba::Testing
