#pragma once
// The form targets of the sign-in and sign-out pages. The browser's hidden login
// window fills the sign-in page's form and submits it; the page that comes back
// reports the outcome to the program through window.external ("LoginInSuccess" with
// {"userId", "userName", "nickName"}, "LoginInError" with a message, "LoginOut"), and
// shows it to a person who uses the pages in an ordinary browser.
#include <Poco/Net/HTTPRequestHandler.h>

#include "server/service_store.h"

namespace Lumoba::Server {

class SignInRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    enum class Action { SignIn, SignOut };

    SignInRequestHandler(ServiceStore& store, Action action) : m_store(store), m_action(action) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

  private:
    std::string SignIn(const std::string& userName, const std::string& password);
    static std::string SignOut();

    ServiceStore& m_store;
    Action m_action;
};

}  // namespace Lumoba::Server
