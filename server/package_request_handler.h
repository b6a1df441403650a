#pragma once
// Serves the update package named in the update description (GET and HEAD), with
// its length, so clients can show their progress.
#include <Poco/Net/HTTPRequestHandler.h>

#include <filesystem>

namespace Lumoba::Server {

class PackageRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    explicit PackageRequestHandler(const std::filesystem::path& file) : m_file(file) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

  private:
    std::filesystem::path m_file;
};

}  // namespace Lumoba::Server
