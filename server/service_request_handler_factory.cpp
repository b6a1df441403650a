/*
 * Maps each request path to a newly allocated handler and passes it references to the shared
 * objects the factory holds. The query and fragment are cut off first, and the remaining path is
 * compared exactly, in a fixed order. Any path that matches nothing goes to the page handler.
 */
#include "server/service_request_handler_factory.h"

#include <Poco/Net/HTTPServerRequest.h>

#include <string_view>

#include "server/catalogue_request_handler.h"
#include "server/demo_site_request_handler.h"
#include "server/package_request_handler.h"
#include "server/page_request_handler.h"
#include "server/router_request_handler.h"
#include "server/search_request_handler.h"
#include "server/sign_in_request_handler.h"

namespace Lumoba::Server {

Poco::Net::HTTPRequestHandler* ServiceRequestHandlerFactory::createRequestHandler(
    const Poco::Net::HTTPServerRequest& request) {
    const std::string& uri = request.getURI();
    const std::string_view path = std::string_view(uri).substr(0, uri.find_first_of("?#"));
    // The match is exact, so "/router/" falls through to the page handler.
    if (path == "/router") return new RouterRequestHandler(m_router);
    if (path == "/api/games") return new CatalogueRequestHandler(m_catalogue);
    if (path == "/static/pages/client/login") {
        return new SignInRequestHandler(m_store, m_signIns, SignInRequestHandler::Action::SignIn);
    }
    if (path == "/static/pages/client/logout") {
        return new SignInRequestHandler(m_store, m_signIns, SignInRequestHandler::Action::SignOut);
    }
    if (path == "/api/session") {
        return new SignInRequestHandler(m_store, m_signIns, SignInRequestHandler::Action::Session);
    }
    if (path == "/games/site" || path == "/games/site/" || path == "/games/site/login" ||
        path == "/games/site/logout") {
        return new DemoSiteRequestHandler(m_sessions);
    }
    // The package path comes from the update configuration and is matched only when it is not
    // empty. It is tested before the search paths, so it would take precedence if it ever equalled
    // "/search" or "/s".
    if (!m_upgrade.PackagePath().empty() && path == m_upgrade.PackagePath())
        return new PackageRequestHandler(m_upgrade.PackageFile());
    if (path == SearchRequestHandler::kHomePath || path == SearchRequestHandler::kQueryPath)
        return new SearchRequestHandler(m_catalogue);
    return new PageRequestHandler(m_pagesDir);
}

}  // namespace Lumoba::Server
