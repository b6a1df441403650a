#pragma once
// Where the service listens and where it finds its data. The defaults are fixed and
// documented (docs/service.md) because the browser is configured with the same address.
#include <cstdint>
#include <filesystem>
#include <string>

namespace Lumoba::Server {

struct ServiceConfig {
    static constexpr std::uint16_t kDefaultPort = 18080;

    std::string host = "127.0.0.1";
    std::uint16_t port = kDefaultPort;  // 0: any free port
    std::filesystem::path dataDir;      // the SQLite store
    std::filesystem::path cataloguePath;
    std::filesystem::path upgradePath;
    std::filesystem::path pagesDir;
    // The publisher's Ed25519 private key (PEM); with it the served package is signed
    // at start. Empty: the package is offered without a signature.
    std::filesystem::path signKeyPath;

    // Port from LUMOBA_SERVICE_PORT when set and valid; data in
    // $XDG_DATA_HOME/lumoba-service; catalogue, update description and pages beside
    // the executable (the build copies them there).
    static ServiceConfig Defaults();
};

// "0".."65535" only; anything else is refused.
bool ParsePort(const std::string& text, std::uint16_t& port);

}  // namespace Lumoba::Server
