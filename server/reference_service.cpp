/*
 * Builds the running service in dependency order. The catalogue, update description and store are
 * loaded first, then the listening socket is bound, and its actual port fixes the base URL. The
 * router and the HTTP server, with its own thread pool, come last. Any failure returns nullptr,
 * and the partly built service is destroyed on the way out. The handler factory holds references
 * to the service's members, so the server must stop before they go, which Stop and the destructor
 * ensure.
 */
#include "server/reference_service.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/ThreadPool.h>

#include "server/service_request_handler_factory.h"

namespace Lumoba::Server {

namespace {

// Each keep-alive connection holds a thread while it is open; browsers open about six
// per host, so this serves a few browsers and the benchmark clients at once.
constexpr int kMaxThreads = 32;

}  // namespace

std::unique_ptr<ReferenceService> ReferenceService::Start(const ServiceConfig& config,
                                                          std::string& error) {
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<ReferenceService> service(new ReferenceService());
    service->m_config = config;

    auto catalogue = GameCatalogue::Load(config.cataloguePath, error);
    if (!catalogue) return nullptr;
    service->m_catalogue = std::move(*catalogue);
    auto upgrade = UpgradeConfig::Load(config.upgradePath, config.signKeyPath, error);
    if (!upgrade) return nullptr;
    service->m_upgrade = std::move(*upgrade);
    service->m_store = ServiceStore::Open(config.dataDir, error);
    if (!service->m_store) return nullptr;

    try {
        Poco::Net::ServerSocket socket(Poco::Net::SocketAddress(config.host, config.port));
        // Read back from the bound socket, so a configured port of 0 reports the port the system
        // picked.
        service->m_port = socket.address().port();
        service->m_baseUrl = "http://" + config.host + ":" + std::to_string(service->m_port);
        service->m_router = std::make_unique<Router>(*service->m_store, service->m_catalogue,
                                                     service->m_upgrade, service->m_baseUrl);

        Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
        // Up to 256 connections wait in the queue when all 32 threads are busy; idle keep-alive
        // connections close after 10 seconds.
        params->setMaxThreads(kMaxThreads);
        params->setMaxQueued(256);
        params->setKeepAlive(true);
        params->setKeepAliveTimeout(Poco::Timespan(10, 0));
        params->setTimeout(Poco::Timespan(30, 0));
        params->setServerName("lumoba-service");
        service->m_threads = std::make_unique<Poco::ThreadPool>(2, kMaxThreads);
        service->m_server = std::make_unique<Poco::Net::HTTPServer>(
            new ServiceRequestHandlerFactory(
                *service->m_router, *service->m_store, service->m_catalogue, service->m_sessions,
                service->m_signIns, service->m_config.pagesDir, service->m_upgrade),
            *service->m_threads, socket, params);
        service->m_server->start();
    } catch (const Poco::Exception& e) {
        error = "cannot listen on " + config.host + ":" + std::to_string(config.port) + ": " +
                e.displayText();
        return nullptr;
    }
    return service;
}

void ReferenceService::Stop() {
    if (m_server) {
        // stopAll(true) also aborts connections in progress; the pool is joined afterwards, so no
        // request thread outlives the members it reads.
        m_server->stopAll(true);
        m_server.reset();
    }
    if (m_threads) {
        m_threads->joinAll();
        m_threads.reset();
    }
}

ReferenceService::~ReferenceService() { Stop(); }

}  // namespace Lumoba::Server
