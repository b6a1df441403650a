#pragma once
// The form targets of the sign-in and sign-out pages. The browser's hidden login
// window fills the sign-in page's form and submits it; the page that comes back
// reports the outcome to the program through window.external ("LoginInSuccess" with
// {"userId", "userName", "nickName"}, "LoginInError" with a message, "LoginOut"), and
// shows it to a person who uses the pages in an ordinary browser.
//
// A successful sign-in opens a session: the cookie "lumoba_session" (HttpOnly,
// SameSite=Lax, path "/") names it; signing out ends the session and clears the
// cookie. GET /api/session tells a page who is signed in: {"signedIn": false} or
// {"signedIn": true, "userId", "userName", "nickName"}.
#include <Poco/Net/HTTPRequestHandler.h>

#include <optional>

#include "server/service_sessions.h"
#include "server/service_store.h"

namespace Lumoba::Server {

class SignInRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    enum class Action { SignIn, SignOut, Session };

    SignInRequestHandler(ServiceStore& store, ServiceSessions& sessions, Action action)
        : m_store(store), m_sessions(sessions), m_action(action) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

  private:
    // The answer page; `signedIn` is the signed-in user when the name and password fit.
    std::string SignIn(const std::string& userName, const std::string& password,
                       std::optional<UserRecord>& signedIn);
    static std::string SignOut();
    void ShowSession(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response);

    ServiceStore& m_store;
    ServiceSessions& m_sessions;
    Action m_action;
};

}  // namespace Lumoba::Server
