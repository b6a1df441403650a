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

std::int64_t RegisterServiceUser(const std::string& serviceUrl, const std::string& userName,
                                 const std::string& password, const std::string& nickName,
                                 std::string* reply) {
    Server::Testing::RouterQuery q{
        "user.register", {{"userName", userName}, {"password", password}, {"nickname", nickName}}};
    q.excluded = {"password"};
    std::string body;
    try {
        const Poco::URI uri(serviceUrl);
        Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        session.setTimeout(Poco::Timespan(10, 0));
        Poco::Net::HTTPRequest request("GET", "/router?" + q.Build());
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
    } catch (const std::exception& e) {
        body = e.what();
    }
    if (reply) *reply = body;
    const auto parsed = Platform::ParseJson(body);
    if (!parsed || !(*parsed)["userId"].isIntegral()) return -1;
    return (*parsed)["userId"].asInt64();
}

}  // namespace Lumoba::E2E
