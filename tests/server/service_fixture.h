/*
 * Gives each test a fresh service. SetUp makes a temporary folder, points the XDG data and config
 * folders into it and starts ReferenceService on a port the system picks, and TearDown stops the
 * service before deleting the folder. Request opens a new HTTP session to that port on every call
 * and copies the status, content type, Location, Set-Cookie and body into an HttpReply. Get,
 * PostForm, RouterRaw and Router narrow Request to form posts and /router JSON calls. Register and
 * ForUser build on Router for user-scoped queries.
 */
#pragma once
// Runs the reference service in-process on a free port with a temporary data folder,
// and talks to it over HTTP like a client.
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "server/reference_service.h"
#include "tests/server/router_query_builder.h"

namespace Lumoba::Server::Testing {

// Holds the parts of a reply that the tests check; headers absent from the reply stay as empty
// strings.
struct HttpReply {
    int status = 0;
    std::string contentType;
    std::string body;
    std::string location;
    std::string setCookie;
};

class ServiceFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the trailing XXXXXX in place, so the array must be writable. A null
        // return ends SetUp through ASSERT.
        char pattern[] = "/tmp/lumoba-server-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_tempDir = pattern;
        // setenv with overwrite 1 replaces any inherited value, so the service's XDG lookups land
        // inside this test's folder.
        setenv("XDG_DATA_HOME", (m_tempDir / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_tempDir / "config").c_str(), 1);
        ServiceConfig config;
        // Port 0 lets the system choose a free port; Port() later reports the one bound.
        config.port = 0;
        config.dataDir = DataDir();
        config.cataloguePath = LUMOBA_SOURCE_DIR "/server/catalogue.json";
        config.upgradePath = LUMOBA_SOURCE_DIR "/server/upgrade.json";
        config.pagesDir = LUMOBA_SOURCE_DIR "/server/pages";
        std::string error;
        // On failure Start returns null and leaves the reason in error, which the assertion
        // prints.
        m_service = ReferenceService::Start(config, error);
        ASSERT_TRUE(m_service) << error;
    }

    void TearDown() override {
        // The service is stopped first so nothing still writes into the folder while remove_all
        // deletes it. The error code swallows removal failures.
        m_service.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_tempDir, ec);
    }

    std::filesystem::path DataDir() const { return m_tempDir / "data" / "lumoba-service"; }

    HttpReply Request(const std::string& method, const std::string& uri,
                      const std::string& body = "", const std::string& contentType = "",
                      const std::string& cookie = "") {
        Poco::Net::HTTPClientSession session("127.0.0.1", m_service->Port());
        // Ten seconds, so a service that stops answering fails the test instead of hanging it.
        session.setTimeout(Poco::Timespan(10, 0));
        Poco::Net::HTTPRequest request(method, uri, Poco::Net::HTTPMessage::HTTP_1_1);
        if (!cookie.empty()) request.set("Cookie", cookie);
        if (!contentType.empty()) request.setContentType(contentType);
        // Only POST gets a Content-Length header; the callers here pass an empty body for other
        // methods.
        if (method == Poco::Net::HTTPRequest::HTTP_POST) {
            request.setContentLength(static_cast<std::streamsize>(body.size()));
        }
        session.sendRequest(request) << body;
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        HttpReply reply;
        reply.status = response.getStatus();
        reply.contentType = response.getContentType();
        // get with a default returns "" when the header is missing instead of throwing.
        reply.location = response.get("Location", "");
        reply.setCookie = response.get("Set-Cookie", "");
        Poco::StreamCopier::copyToString(in, reply.body);
        return reply;
    }

    HttpReply Get(const std::string& uri) { return Request("GET", uri); }

    HttpReply PostForm(const std::string& uri, const std::string& form,
                       const std::string& cookie = "") {
        return Request("POST", uri, form, "application/x-www-form-urlencoded", cookie);
    }

    // Every router call is a GET to /router. The reply must be 200 with a JSON body, and a parse
    // failure is reported together with the raw body.
    Json::Value RouterRaw(const std::string& query) {
        const HttpReply reply = Get("/router?" + query);
        EXPECT_EQ(reply.status, 200);
        Json::Value value;
        EXPECT_TRUE(Json::Reader().parse(reply.body, value)) << reply.body;
        return value;
    }

    Json::Value Router(const RouterQuery& query) { return RouterRaw(query.Build()); }

    // Registers a user and returns its id.
    std::int64_t Register(const std::string& name, const std::string& password,
                          const std::string& nick) {
        RouterQuery q{"user.register",
                      {{"userName", name}, {"password", password}, {"nickname", nick}}};
        q.excluded = {"password"};
        const Json::Value reply = Router(q);
        // A reply carrying a code member is treated as an error, and the whole reply is printed.
        EXPECT_FALSE(reply.isMember("code")) << reply.toStyledString();
        return reply["userId"].asInt64();
    }

    RouterQuery ForUser(std::int64_t userId, const std::string& method,
                        std::map<std::string, std::string> encoded = {},
                        std::map<std::string, std::string> plain = {}) {
        // The userId is written into the plain parameters, replacing any userId the caller put
        // there.
        plain["userId"] = std::to_string(userId);
        return RouterQuery{method, std::move(encoded), std::move(plain)};
    }

    std::filesystem::path m_tempDir;
    std::unique_ptr<ReferenceService> m_service;
};

}  // namespace Lumoba::Server::Testing
