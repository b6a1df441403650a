#pragma once
// GET /api/games: the catalogue for the lobby page, {"games": [{"id", "name", "icon",
// "subtitle", "description", "url"}]}.
#include <Poco/Net/HTTPRequestHandler.h>

#include "server/game_catalogue.h"

namespace Lumoba::Server {

class CatalogueRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    explicit CatalogueRequestHandler(const GameCatalogue& catalogue) : m_catalogue(catalogue) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

  private:
    const GameCatalogue& m_catalogue;
};

}  // namespace Lumoba::Server
