/*
 * Registers users and calls router methods of the service over HTTP GET, the way another client
 * would. Both public functions build a RouterQuery, send it through RouterGet to "/router?"
 * followed by the query's built text, and parse the body as JSON. RouterGet catches exceptions and
 * returns their message as the body, so callers never see a throw.
 */
#include "tests/e2e/service_users.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include <exception>

#include "platform/json_text.h"
#include "tests/server/router_query_builder.h"

namespace Lumoba::E2E {

namespace {

// The body of the service's answer to `query`, or the error that prevented one.
std::string RouterGet(const std::string& serviceUrl, const Server::Testing::RouterQuery& q) {
    std::string body;
    try {
        const Poco::URI uri(serviceUrl);
        Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        // Ten seconds, so a stalled service fails the call instead of hanging the test.
        session.setTimeout(Poco::Timespan(10, 0));
        Poco::Net::HTTPRequest request("GET", "/router?" + q.Build());
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
    } catch (const std::exception& e) {
        // The error text stands in for the body and is parsed by callers like any reply.
        body = e.what();
    }
    return body;
}

}  // namespace

std::int64_t RegisterServiceUser(const std::string& serviceUrl, const std::string& userName,
                                 const std::string& password, const std::string& nickName,
                                 std::string* reply) {
    Server::Testing::RouterQuery q{
        "user.register", {{"userName", userName}, {"password", password}, {"nickname", nickName}}};
    q.excluded = {"password"};
    const std::string body = RouterGet(serviceUrl, q);
    if (reply) *reply = body;
    const auto parsed = Platform::ParseJson(body);
    // A body that does not parse or has no integral userId gives -1, the error text from RouterGet
    // included.
    if (!parsed || !(*parsed)["userId"].isIntegral()) return -1;
    return (*parsed)["userId"].asInt64();
}

std::optional<Json::Value> CallServiceRouter(const std::string& serviceUrl,
                                             const std::string& method, std::int64_t userId,
                                             const std::map<std::string, std::string>& encoded,
                                             const std::map<std::string, std::string>& plain) {
    Server::Testing::RouterQuery q{method, encoded, plain};
    // Set after construction, so it replaces any userId the caller put in `plain` and always
    // travels unencoded.
    q.plain["userId"] = std::to_string(userId);
    return Platform::ParseJson(RouterGet(serviceUrl, q));
}

}  // namespace Lumoba::E2E
