#pragma once
// A tiny HTTP server on 127.0.0.1 (a free port) that serves fixed HTML pages by
// path, for pages of the "service" and of a foreign origin.
#include <map>
#include <memory>
#include <string>

namespace Poco::Net {
class HTTPServer;
}

namespace Lumoba::Test {

class PageServer {
  public:
    // `pages`: path -> HTML body. Unknown paths answer 404.
    explicit PageServer(std::map<std::string, std::string> pages);
    ~PageServer();
    unsigned short port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string Origin() const;

  private:
    std::unique_ptr<Poco::Net::HTTPServer> server_;
    unsigned short port_ = 0;
};

}  // namespace Lumoba::Test
