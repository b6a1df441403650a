#pragma once
// GET /router?<signed query> → the router's JSON reply (always 200 with a JSON object,
// an error object included, which is what clients expect of the router).
#include <Poco/Net/HTTPRequestHandler.h>

#include "server/router.h"

namespace Lumoba::Server {

class RouterRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    explicit RouterRequestHandler(const Router& router) : m_router(router) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

  private:
    const Router& m_router;
};

}  // namespace Lumoba::Server
