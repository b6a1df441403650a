/*
 * Answers GET with the whole game catalogue as JSON; any other method gets 405 with an Allow
 * header. Each entry becomes an object of six text members in catalogue order, and the compact
 * reply is sent with its length.
 */
#include "server/catalogue_request_handler.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include "server/html_text.h"
#include "server/http_reply.h"

namespace Lumoba::Server {

void CatalogueRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                            Poco::Net::HTTPServerResponse& response) {
    if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_GET) {
        response.set("Allow", "GET");
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        return;
    }
    Json::Value games(Json::arrayValue);
    // "letters" is not sent; in this code it is used only by GameCatalogue::Search.
    for (const GameEntry& game : m_catalogue.Games()) {
        Json::Value item(Json::objectValue);
        item["id"] = game.id;
        item["name"] = game.name;
        item["icon"] = game.icon;
        item["subtitle"] = game.subtitle;
        item["description"] = game.description;
        item["url"] = game.url;
        games.append(std::move(item));
    }
    Json::Value reply(Json::objectValue);
    reply["games"] = std::move(games);
    SendBody(response, Poco::Net::HTTPResponse::HTTP_OK, kJsonType, CompactJson(reply));
}

}  // namespace Lumoba::Server
