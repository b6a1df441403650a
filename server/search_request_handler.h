#pragma once
// The service's own web search, the browser's default search engine:
//   GET /search        its home page, a form that asks for a word;
//   GET /s?wd=<word>   the result page: the catalogue's games and the service's
//                      pages whose name, spelling or address hold the word.
// A query that cannot be decoded gives the result page for an empty word.
#include <Poco/Net/HTTPRequestHandler.h>

#include <string>
#include <string_view>

#include "server/game_catalogue.h"

namespace Lumoba::Server {

class SearchRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    static constexpr std::string_view kHomePath = "/search";
    static constexpr std::string_view kQueryPath = "/s";
    // Longest word searched for; longer ones are cut.
    static constexpr std::size_t kMaxWordBytes = 256;

    explicit SearchRequestHandler(const GameCatalogue& catalogue) : m_catalogue(catalogue) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

    // The pages (for tests): the home page and the result page for `word`.
    static std::string HomePage();
    std::string ResultPage(std::string_view word) const;

  private:
    const GameCatalogue& m_catalogue;
};

}  // namespace Lumoba::Server
