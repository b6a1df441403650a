#pragma once
// The demonstration game site under /games/site/: a page with its own login form
// (inputs named "account" and "password"), a cookie session after signing in (kept
// for 30 days when "记住我", input "remember", is ticked), and a sign-out. It gives the browser's account features a real site to work on.
#include <Poco/Net/HTTPRequestHandler.h>

#include "server/demo_site_sessions.h"

namespace Lumoba::Server {

class DemoSiteRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    static constexpr const char* kCookieName = "demo_session";

    explicit DemoSiteRequestHandler(DemoSiteSessions& sessions) : m_sessions(sessions) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

  private:
    void ShowSite(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response,
                  const std::string& notice);
    void SignIn(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response);
    void SignOut(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response);

    DemoSiteSessions& m_sessions;
};

}  // namespace Lumoba::Server
