/*
 * Declares the factory that holds references to the service's shared objects and hands them to
 * each handler it creates. The factory owns none of them, so every referenced object, the pages
 * folder path included, must outlive both the factory and any handler still running.
 */
#pragma once
// Chooses the handler for each request by its path.
#include <Poco/Net/HTTPRequestHandlerFactory.h>

#include <filesystem>

#include "server/demo_site_sessions.h"
#include "server/game_catalogue.h"
#include "server/router.h"
#include "server/service_sessions.h"
#include "server/service_store.h"
#include "server/upgrade_config.h"

namespace Lumoba::Server {

class ServiceRequestHandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
  public:
    ServiceRequestHandlerFactory(const Router& router, ServiceStore& store,
                                 const GameCatalogue& catalogue, DemoSiteSessions& sessions,
                                 ServiceSessions& signIns, const std::filesystem::path& pagesDir,
                                 const UpgradeConfig& upgrade)
        : m_router(router),
          m_store(store),
          m_catalogue(catalogue),
          m_sessions(sessions),
          m_signIns(signIns),
          m_pagesDir(pagesDir),
          m_upgrade(upgrade) {}

    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest& request) override;

  private:
    const Router& m_router;
    ServiceStore& m_store;
    const GameCatalogue& m_catalogue;
    DemoSiteSessions& m_sessions;
    ServiceSessions& m_signIns;
    // A reference to the caller's path, not a copy; a temporary passed here would dangle once
    // construction ends.
    const std::filesystem::path& m_pagesDir;
    const UpgradeConfig& m_upgrade;
};

}  // namespace Lumoba::Server
