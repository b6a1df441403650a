#pragma once
// The whole running service: store, catalogue, update description, router and the
// HTTP server on the configured address. Used by the program and, in-process, by
// tests and benchmarks.
#include <cstdint>
#include <memory>
#include <string>

#include "server/demo_site_sessions.h"
#include "server/game_catalogue.h"
#include "server/router.h"
#include "server/service_config.h"
#include "server/service_sessions.h"
#include "server/service_store.h"
#include "server/upgrade_config.h"

namespace Poco {
class ThreadPool;
}
namespace Poco::Net {
class HTTPServer;
}

namespace Lumoba::Server {

class ReferenceService {
  public:
    // Loads everything and starts listening; nullptr with `error` set when any part fails
    // (unreadable catalogue, store that cannot be opened, port in use, ...).
    static std::unique_ptr<ReferenceService> Start(const ServiceConfig& config, std::string& error);
    ~ReferenceService();  // stops

    std::uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    const std::string& BaseUrl() const { return m_baseUrl; }

    // Stops accepting, ends open connections and waits for running requests.
    void Stop();

  private:
    ReferenceService() = default;

    ServiceConfig m_config;
    std::unique_ptr<ServiceStore> m_store;
    GameCatalogue m_catalogue;
    UpgradeConfig m_upgrade;
    DemoSiteSessions m_sessions;
    ServiceSessions m_signIns;  // sessions of the service's own sign-in
    std::unique_ptr<Router> m_router;
    std::unique_ptr<Poco::ThreadPool> m_threads;
    std::unique_ptr<Poco::Net::HTTPServer> m_server;
    std::uint16_t m_port = 0;
    std::string m_baseUrl;
};

}  // namespace Lumoba::Server
