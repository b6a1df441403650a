#pragma once
// The service's pages and their files, served from the pages folder. An address
// without an extension also finds "<path>.html" and "<path>/index.html", so the
// addresses clients use ("/portlets", "/portlets/setCenter") stay clean. Nothing
// outside the pages folder is ever served.
#include <Poco/Net/HTTPRequestHandler.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace Lumoba::Server {

class PageRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    explicit PageRequestHandler(const std::filesystem::path& pagesDir) : m_pagesDir(pagesDir) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

    // The file for a decoded request path, or nullopt (not found or not allowed).
    static std::optional<std::filesystem::path> Resolve(const std::filesystem::path& pagesDir,
                                                        std::string_view path);
    static std::string_view ContentTypeFor(const std::filesystem::path& file);

  private:
    const std::filesystem::path& m_pagesDir;
};

}  // namespace Lumoba::Server
