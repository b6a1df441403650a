// The client against the real reference service, started in-process on a free port
// with a temporary data folder.
#include <gtest/gtest.h>
#include <json/value.h>

#include <memory>
#include <vector>

#include "server/reference_service.h"
#include "server/service_config.h"
#include "service/http_fetch.h"
#include "service/reply_dispatcher.h"
#include "service/router_client.h"
#include "service/router_method.h"
#include "tests/service/http_fixture.h"

namespace Lumoba::Service {
namespace {

// Starts a ReferenceService for each test on a port the system picks, with its store inside a
// fresh TempFolder, so every test begins with no registered users.
class ServiceEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // LUMOBA_SOURCE_DIR locates the server folder that holds the catalogue, the upgrade file
        // and the pages the service reads.
        const std::filesystem::path server = std::filesystem::path(LUMOBA_SOURCE_DIR) / "server";
        Server::ServiceConfig config;
        // Port 0 lets the system choose a free port, and BaseUrl reports the chosen one. That is
        // why the client's router address is set only after Start has run.
        config.port = 0;
        config.dataDir = data.path() / "store";
        config.cataloguePath = server / "catalogue.json";
        config.upgradePath = server / "upgrade.json";
        config.pagesDir = server / "pages";
        std::string error;
        service = Server::ReferenceService::Start(config, error);
        // If Start fails it fills error, which is printed here, and the test stops.
        ASSERT_TRUE(service) << error;
        client.SetRouterAddress(service->BaseUrl() + "/router?");
    }

    // Sends through the client and fetches synchronously, as one worker would.
    Json::Value Call(const std::function<bool()>& send) {
        // Clearing jobs first leaves only this send's URL in it. Anything other than exactly one
        // queued job, or a failed fetch, gives a null value.
        jobs.clear();
        if (!send() || jobs.size() != 1) return Json::Value();
        const std::optional<std::string> text = HttpGetText(jobs[0]);
        return text ? ParseReplyText(*text) : Json::Value();
    }

    Testing::TempFolder data;
    std::unique_ptr<Server::ReferenceService> service;
    std::vector<std::string> jobs;
    // The router address stays empty until SetUp knows the port.
    RouterClient client{"", [this](std::int32_t, const std::string& url) { jobs.push_back(url); }};
};

TEST_F(ServiceEndToEndTest, RegisterThenSaveAndFetchAccounts) {
    const auto hasName = [&] {
        return Call([&] {
            return client.SendRequest({{"userName", "player1"}}, kUserAccountHasUserName);
        });
    };
    // Before registration the service does not know the name.
    EXPECT_FALSE(hasName()["accountHasUserName"].asBool());

    client.PendingEncodedParams() = {
        {"userName", "player1"}, {"password", "s3cret-pw"}, {"nickname", "玩家"}};
    const Json::Value registered =
        Call([&] { return client.SendRequestWithExclusions(kUserRegister, 0, {"password"}); });
    ASSERT_TRUE(registered.isObject());
    ASSERT_FALSE(registered.isMember("code")) << registered.toStyledString();
    // A successful reply has no code member and carries the new user's id.
    const std::int64_t userId = registered["userId"].asInt64();
    ASSERT_GT(userId, 0);
    EXPECT_TRUE(hasName()["accountHasUserName"].asBool());

    // Account methods need a logged-in user, so the id from registration is set before saving.
    client.SetCurrentUserId(userId);
    Json::Value record(Json::objectValue);
    record["title"] = "Canvas game";
    record["url"] = "http://games.test/play";
    record["userName"] = "hero";
    record["password"] = "pw";
    record["pageUserId"] = "user";
    record["pagePasswordId"] = "pass";
    record["timestamp"] = Json::Int64(1700000000);
    // Sub id 9 only affects the request id. The reply echoes the record together with the ids the
    // server assigned.
    const Json::Value saved = Call([&] { return client.SendJsonRequest(record, kAccountSave, 9); });
    ASSERT_TRUE(saved.isObject()) << saved.toStyledString();
    ASSERT_FALSE(saved.isMember("code")) << saved.toStyledString();
    EXPECT_TRUE(saved.isMember("accountChildId"));
    EXPECT_TRUE(saved.isMember("accountGroupId"));
    EXPECT_EQ(saved["title"].asString(), "Canvas game");

    // Finding the saved child in the fetched tree by its accountChildId checks that save and get
    // agree on the group and on the fields.
    const Json::Value tree = Call([&] { return client.SendRequest({}, kAccountGet); });
    ASSERT_TRUE(tree["accountGroups"].isArray()) << tree.toStyledString();
    bool found = false;
    for (const Json::Value& group : tree["accountGroups"]) {
        for (const Json::Value& child : group["children"]) {
            if (child["accountChildId"] == saved["accountChildId"]) {
                found = true;
                EXPECT_EQ(child["title"].asString(), "Canvas game");
                EXPECT_EQ(child["userName"].asString(), "hero");
                EXPECT_EQ(child["accountGroupId"], saved["accountGroupId"]);
            }
        }
    }
    EXPECT_TRUE(found) << tree.toStyledString();
}

TEST_F(ServiceEndToEndTest, WrongSignatureIsRefusedWithAnErrorObject) {
    std::optional<RouterRequest> request =
        client.ComposeRequest({{"Letters", "a"}}, {}, kAppGetName, 0, {});
    ASSERT_TRUE(request);
    std::string url = request->url;
    // Changing the last hex digit of the signature makes it wrong while keeping the URL well
    // formed.
    url.back() = url.back() == '0' ? '1' : '0';  // one digit of the signature
    const Json::Value reply = ParseReplyText(HttpGetText(url).value_or(""));
    ASSERT_TRUE(reply.isObject());
    EXPECT_TRUE(reply.isMember("code"));
    EXPECT_TRUE(reply.isMember("message"));

    // The same request with its real signature is answered.
    const Json::Value good = ParseReplyText(HttpGetText(request->url).value_or(""));
    ASSERT_TRUE(good.isObject());
    EXPECT_FALSE(good.isMember("code")) << good.toStyledString();
    EXPECT_TRUE(good["appNames"].isArray());
}

}  // namespace
}  // namespace Lumoba::Service
