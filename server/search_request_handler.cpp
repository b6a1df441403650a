/*
 * Serves the built-in search. The home path gets a bare form, and any other path this handler
 * receives gets a result page for the "wd" query parameter. The word is cut to kMaxWordBytes and
 * repaired to valid UTF-8. It is then matched against the game catalogue and, ignoring ASCII case,
 * against a fixed table of service pages. Every value taken from a game or from the word is
 * HTML-escaped before it goes into the page.
 */
#include "server/search_request_handler.h"

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/TextConverter.h>
#include <Poco/UTF8Encoding.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "server/html_text.h"
#include "server/http_reply.h"
#include "server/query_parameters.h"

namespace Lumoba::Server {

namespace {

struct ServicePage {
    std::string_view title;
    std::string_view path;
};

// The pages of the service a search can find besides the games.
constexpr std::array<ServicePage, 5> kPages{{
    {"游戏大厅 lobby home", "/portlets"},
    {"设置中心 settings", "/portlets/setCenter"},
    {"身份证生成器 id card", "/portlets/idCardGenerator"},
    {"服务协议 agreement", "/static/pages/agreement.html"},
    {"登录 login", "/static/pages/client/login.htm"},
}};

// Lowers the text byte by byte, so the match ignores case for ASCII letters; for example "LOGIN"
// becomes "login" and finds the login page.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The word must already be lower-case; only the text side is lowered here.
bool Holds(std::string_view text, std::string_view lowerWord) {
    return Lower(text).find(lowerWord) != std::string::npos;
}

std::string SearchForm(std::string_view word) {
    return "<form class=\"search\" action=\"/s\" method=\"get\">"
           "<input type=\"text\" name=\"wd\" value=\"" +
           EscapeHtml(word) + "\" autofocus> <button type=\"submit\">搜索</button></form>\n";
}

}  // namespace

std::string SearchRequestHandler::HomePage() {
    return RenderPage("Lumoba 搜索", "<h1>Lumoba 搜索</h1>\n" + SearchForm(""));
}

std::string SearchRequestHandler::ResultPage(std::string_view word) const {
    std::string body = "<h1>Lumoba 搜索</h1>\n" + SearchForm(word);
    const std::string lowerWord = Lower(word);
    std::string games;
    // An empty word lists nothing, so the page falls through to the no-results message.
    if (!word.empty()) {
        for (const GameEntry* game : m_catalogue.Search(word)) {
            games += "<li class=\"game\"><a href=\"" + EscapeHtml(game->url) + "\">" +
                     EscapeHtml(game->name) + "</a> <span>" + EscapeHtml(game->subtitle) +
                     "</span><p>" + EscapeHtml(game->description) + "</p></li>\n";
        }
    }
    std::string pages;
    if (!word.empty()) {
        for (const ServicePage& page : kPages) {
            // A page matches when either its title or its path contains the word; for example
            // "setcenter" finds "/portlets/setCenter" because the path is lowered too.
            if (!Holds(page.title, lowerWord) && !Holds(page.path, lowerWord)) continue;
            pages += "<li class=\"page\"><a href=\"" + std::string(page.path) + "\">" +
                     EscapeHtml(page.title) + "</a> <span>" + std::string(page.path) +
                     "</span></li>\n";
        }
    }
    if (games.empty() && pages.empty()) {
        body += "<p class=\"empty\">没有找到与“" + EscapeHtml(word) + "”相关的结果。</p>\n";
    } else {
        if (!games.empty()) body += "<h2>游戏</h2>\n<ul class=\"results\">\n" + games + "</ul>\n";
        if (!pages.empty()) body += "<h2>网页</h2>\n<ul class=\"results\">\n" + pages + "</ul>\n";
    }
    return RenderPage(std::string(word) + " - Lumoba 搜索", body);
}

void SearchRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                         Poco::Net::HTTPServerResponse& response) {
    if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_GET &&
        request.getMethod() != Poco::Net::HTTPRequest::HTTP_HEAD) {
        response.set("Allow", "GET, HEAD");
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        return;
    }
    const std::string& uri = request.getURI();
    const std::size_t question = uri.find('?');
    // The path ends at the first "?" or "#". When neither is present, find_first_of gives npos and
    // the whole URI is the path.
    const std::string_view path = std::string_view(uri).substr(0, uri.find_first_of("?#"));
    if (path == kHomePath) {
        SendBody(response, Poco::Net::HTTPResponse::HTTP_OK, kHtmlType, HomePage());
        return;
    }
    std::string word;
    if (question != std::string::npos) {
        std::string_view query = std::string_view(uri).substr(question + 1);
        // A fragment after the query is dropped before the parameters are parsed.
        query = query.substr(0, query.find('#'));
        // A query that fails to parse, or has no "wd", leaves the word empty; when several "wd"
        // are given, the first one is used.
        if (auto params = QueryParameters::Parse(query))
            if (const std::string* wd = params->First("wd")) word = *wd;
    }
    // The cut counts bytes, so it can split a character. For example, a 258-byte word made of
    // three-byte characters is cut to 256 bytes, which is 85 whole characters plus one stray byte.
    if (word.size() > kMaxWordBytes) word.resize(kMaxWordBytes);
    // Broken UTF-8 (and a character cut at the limit) becomes "?".
    Poco::UTF8Encoding utf8;
    // Both sides of the conversion use the same encoding, so the converter only acts as a filter.
    Poco::TextConverter converter(utf8, utf8, '?');
    std::string valid;
    converter.convert(word, valid);
    SendBody(response, Poco::Net::HTTPResponse::HTTP_OK, kHtmlType, ResultPage(valid));
}

}  // namespace Lumoba::Server
